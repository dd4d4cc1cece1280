import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { useBackend } from "../backend/context";
import type { EngineStatus, Settings } from "../backend/types";
import { toUiError } from "../backend/uiError";
import { DialogFrame } from "./DialogFrame";
import {
  dataFolderInUseLine,
  EMPTY_FIELDS,
  engineInUseLine,
  fieldsFrom,
  hasChanges,
  settingsToSave,
  type EngineFields,
} from "./settingsForm";

export type SettingsSection = "engine" | "model";

export interface SettingsDialogProps {
  status: EngineStatus;
  section: SettingsSection;
  onClose: () => void;
  /** The assistant's settings, placed below the engine section. */
  children?: ReactNode;
}

/** The settings dialog: the engine's location, data folder and environment file, then the assistant. */
export function SettingsDialog({ status, section, onClose, children }: SettingsDialogProps) {
  const client = useBackend();
  const [loaded, setLoaded] = useState<Settings | null>(null);
  const [fields, setFields] = useState<EngineFields>(EMPTY_FIELDS);
  const [warning, setWarning] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const open = useRef(true);
  const body = useRef<HTMLDivElement>(null);
  const assistant = useRef<HTMLDivElement>(null);

  useEffect(() => {
    open.current = true;
    client.settingsGet().then(
      (view) => {
        if (!open.current) return;
        setLoaded(view.settings);
        setFields(fieldsFrom(view.settings));
        setWarning(view.warning);
      },
      (failure) => open.current && setError(toUiError(failure).message),
    );
    return () => {
      open.current = false;
    };
  }, [client]);

  // The assistant's settings may arrive after the dialog opens; scroll to them once they are there.
  const hasAssistant = children !== undefined && children !== null && children !== false;
  useEffect(() => {
    if (section !== "model" || !hasAssistant || !body.current || !assistant.current) return;
    body.current.scrollTop += assistant.current.getBoundingClientRect().top - body.current.getBoundingClientRect().top;
    assistant.current.querySelector<HTMLElement>("select, input, textarea")?.focus();
  }, [section, hasAssistant]);

  const save = async () => {
    if (!loaded) return;
    setSaving(true);
    setError(null);
    try {
      const stored = await client.settingsSave(settingsToSave(loaded, fields));
      if (!open.current) return;
      setLoaded(stored);
      setFields(fieldsFrom(stored));
    } catch (failure) {
      if (open.current) setError(toUiError(failure).message);
    } finally {
      if (open.current) setSaving(false);
    }
  };

  const set = (key: keyof EngineFields) => (text: string) => setFields((f) => ({ ...f, [key]: text }));
  const canSave = !saving && hasChanges(loaded, fields);

  return (
    <DialogFrame title="Settings" closeLabel="Close settings" className="mt-16 max-h-[80vh] w-[620px]" onClose={onClose}>
      <div ref={body} className="min-h-0 flex-1 overflow-auto px-4 py-3">
        {warning ? <div className="selectable mb-3 text-warn">{warning}</div> : null}
        <h3 className="m-0 mb-2 text-[11px] font-semibold tracking-wider text-ink-muted uppercase">Engine</h3>
        <PathField
          label="vorlane location"
          help="Leave empty to use the engine installed with this app. Where there is none, the VORLANE_BIN variable is tried, then the usual install locations, then PATH."
          value={fields.enginePath}
          placeholder={status.location ?? "Path to the vorlane binary"}
          onChange={set("enginePath")}
        >
          <div className="selectable mt-1 text-[12px] text-ink-muted">{engineInUseLine(status)}</div>
        </PathField>
        <PathField
          label="Engine data folder"
          help="Optional. Where the engine keeps the providers it has pulled. Leave empty to use the .vorlane folder in your home folder, which the vorlane command uses too. A build that was not installed uses a .vorlane folder beside itself. Providers pulled into one folder are not seen from another."
          value={fields.approot}
          placeholder={status.dataFolder ?? "Full path to a folder"}
          onChange={set("approot")}
        >
          <div className="selectable mt-1 text-[12px] text-ink-muted">{dataFolderInUseLine(status)}</div>
          {status.dataFolderNote ? <div className="selectable mt-1 text-[12px] text-warn">{status.dataFolderNote}</div> : null}
        </PathField>
        <div className="mt-3">
          <PathField
            label="Credentials file"
            help="Optional. A dotenv file with the environment variables your providers need. The engine reads it at startup. This app never reads or shows its contents."
            value={fields.envFile}
            placeholder="Path to a .env file"
            onChange={set("envFile")}
          />
        </div>
        {error ? <div className="selectable mt-3 text-danger">{error}</div> : null}
        <div className="mt-3 flex items-center gap-3">
          <span className="flex-1 text-[12px] text-ink-muted">Saving a change here restarts the engine.</span>
          <button
            type="button"
            disabled={!canSave}
            className="h-7 rounded bg-brand px-3 text-on-brand disabled:opacity-50"
            onClick={() => void save()}
          >
            {saving ? "Saving" : "Save engine settings"}
          </button>
        </div>
        <div ref={assistant} data-section="model" className="mt-5">
          {children}
        </div>
      </div>
    </DialogFrame>
  );
}

interface PathFieldProps {
  label: string;
  help: string;
  value: string;
  placeholder: string;
  onChange: (text: string) => void;
  children?: ReactNode;
}

function PathField({ label, help, value, placeholder, onChange, children }: PathFieldProps) {
  const id = useId();
  return (
    <div className="mb-3">
      <label htmlFor={id} className="block font-semibold">
        {label}
      </label>
      <div className="mb-1 text-ink-muted">{help}</div>
      <input
        id={id}
        type="text"
        value={value}
        placeholder={placeholder}
        spellCheck={false}
        className="selectable h-7 w-full rounded border border-line bg-surface px-2 font-mono text-[12px] outline-none focus:border-accent"
        onChange={(e) => onChange(e.target.value)}
      />
      {children}
    </div>
  );
}
