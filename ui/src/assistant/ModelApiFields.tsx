import type { BackendInfo } from "../backend/types";
import { AssistantField, fieldInputClass } from "./AssistantField";
import type { AssistantFields } from "./assistantForm";

interface ModelApiFieldsProps {
  fields: AssistantFields;
  chosen: BackendInfo;
  keyStored: boolean;
  onChange: (change: Partial<AssistantFields>) => void;
}

function keyPlaceholder(chosen: BackendInfo, keyStored: boolean): string {
  if (keyStored) return "A key is stored. Enter a new one to replace it.";
  return chosen.keyOptional ? "Optional for a local server" : "Paste your API key";
}

/** A model API's model, address and key; the key field never shows a stored key. */
export function ModelApiFields({ fields, chosen, keyStored, onChange }: ModelApiFieldsProps) {
  return (
    <>
      <AssistantField label="Model">
        {(id) => (
          <input
            id={id}
            type="text"
            spellCheck={false}
            className={fieldInputClass}
            placeholder={chosen.defaultModel || "The model your server provides"}
            value={fields.model}
            onChange={(e) => onChange({ model: e.target.value })}
          />
        )}
      </AssistantField>
      <AssistantField label="Address">
        {(id) => (
          <input
            id={id}
            type="text"
            spellCheck={false}
            className={fieldInputClass}
            placeholder={chosen.defaultBaseUrl}
            value={fields.address}
            onChange={(e) => onChange({ address: e.target.value })}
          />
        )}
      </AssistantField>
      <AssistantField label="API key" help="Stored in the operating system keychain, not in a settings file. It is never shown again and the model never sees it.">
        {(id) => (
          <input
            id={id}
            type="password"
            autoComplete="off"
            spellCheck={false}
            className={fieldInputClass}
            placeholder={keyPlaceholder(chosen, keyStored)}
            value={fields.key}
            onChange={(e) => onChange({ key: e.target.value })}
          />
        )}
      </AssistantField>
    </>
  );
}
