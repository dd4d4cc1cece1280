import type { BackendInfo } from "../backend/types";
import { AssistantField, fieldInputClass } from "./AssistantField";
import type { AssistantFields } from "./assistantForm";
import { apiKeyHelp } from "./assistantTexts";

interface ModelApiFieldsProps {
  fields: AssistantFields;
  chosen: BackendInfo;
  keyStored: boolean;
  keychainAvailable: boolean;
  onChange: (change: Partial<AssistantFields>) => void;
}

function keyPlaceholder(chosen: BackendInfo, keyStored: boolean): string {
  if (keyStored) return "A key is stored. Enter a new one to replace it.";
  return chosen.keyOptional ? "Optional for a local server" : "Paste your API key";
}

interface TextFieldProps {
  label: string;
  help?: string;
  placeholder: string;
  value: string;
  /** A password field without autocompletion. */
  secret?: boolean;
  onChange: (text: string) => void;
}

function TextField({ label, help, placeholder, value, secret = false, onChange }: TextFieldProps) {
  return (
    <AssistantField label={label} help={help}>
      {(id) => (
        <input
          id={id}
          type={secret ? "password" : "text"}
          autoComplete={secret ? "off" : undefined}
          spellCheck={false}
          className={fieldInputClass}
          placeholder={placeholder}
          value={value}
          onChange={(e) => onChange(e.target.value)}
        />
      )}
    </AssistantField>
  );
}

/** A model API's model, address and key; the key field never shows a stored key. */
export function ModelApiFields({ fields, chosen, keyStored, keychainAvailable, onChange }: ModelApiFieldsProps) {
  return (
    <>
      <TextField label="Model" placeholder={chosen.defaultModel || "The model your server provides"} value={fields.model} onChange={(model) => onChange({ model })} />
      <TextField label="Address" placeholder={chosen.defaultBaseUrl} value={fields.address} onChange={(address) => onChange({ address })} />
      <TextField
        label="API key"
        help={apiKeyHelp(keychainAvailable)}
        secret
        placeholder={keyPlaceholder(chosen, keyStored)}
        value={fields.key}
        onChange={(key) => onChange({ key })}
      />
    </>
  );
}
