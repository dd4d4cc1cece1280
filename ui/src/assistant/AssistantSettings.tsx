import { useEffect, useId, useRef, useState } from "react";
import { useBackend } from "../backend/context";
import type { AgentConfig, BackendKind, DelegateInfo } from "../backend/types";
import { toUiError } from "../backend/uiError";
import { fieldRules, fieldsFrom, saveRequest, saveTitle, type AssistantFields } from "./assistantForm";
import { backendDescriptions, backendTitles } from "./assistantTexts";
import { DelegateFields } from "./DelegateFields";
import { ModelApiFields } from "./ModelApiFields";

export interface AssistantSettingsProps {
  config: AgentConfig;
  /** Receives the configuration a save or a removal returned. */
  onChanged: (config: AgentConfig) => void;
}

/** The settings dialog's assistant section: backend, model, address, key, the Copilot CLI; save and remove. */
export function AssistantSettings({ config, onChanged }: AssistantSettingsProps) {
  const client = useBackend();
  const backendId = useId();
  const [fields, setFields] = useState<AssistantFields>(() => fieldsFrom(config));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);
  const [info, setInfo] = useState<DelegateInfo | null>(null);
  const [asking, setAsking] = useState(false);
  // Answers that arrive after the dialog closed are dropped.
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const rules = fieldRules(config, fields);
  const change = (part: Partial<AssistantFields>) => setFields((current) => ({ ...current, ...part }));

  const chooseKind = (kind: BackendKind | "") => {
    setFields((current) => ({ ...current, kind, model: "", address: "", program: "", key: "" }));
    setInfo(null);
    setError(null);
    setSaved(false);
  };

  const apply = async (call: () => Promise<AgentConfig>) => {
    setSaving(true);
    setError(null);
    setSaved(false);
    try {
      const next = await call();
      if (!live.current) return;
      onChanged(next);
      if (!live.current) return;
      change({ key: "" });
      setSaved(true);
    } catch (failure) {
      if (live.current) setError(toUiError(failure).message);
    } finally {
      if (live.current) setSaving(false);
    }
  };

  const save = () => {
    const request = saveRequest(fields, rules);
    if (request) void apply(() => client.agent.saveConfig(request.inference, request.apiKey));
  };

  const remove = () => {
    change({ kind: "", model: "", address: "", program: "" });
    setInfo(null);
    void apply(() => client.agent.clearConfig());
  };

  const listModels = async () => {
    setAsking(true);
    setError(null);
    try {
      const listed = await client.agent.delegateInfo(fields.program.trim() === "" ? null : fields.program.trim());
      if (live.current) setInfo(listed);
    } catch (failure) {
      if (!live.current) return;
      setInfo(null);
      setError(toUiError(failure).message);
    } finally {
      if (live.current) setAsking(false);
    }
  };

  const { chosen } = rules;
  const canSave = !saving && chosen !== null && !rules.needsKey && !rules.needsModel;
  return (
    <section className="border-t border-line pt-3" aria-label="Model backend">
      <h3 className="m-0 mb-1 text-[11px] font-bold tracking-wider text-ink-muted uppercase">Model backend</h3>
      <div className="text-ink-muted">Chat needs a model. The explorer and the query editor work without one.</div>
      {!config.keychainAvailable ? (
        <div className="selectable mt-2 text-warn">
          The OS keychain could not be opened, so a key entered here is kept in memory and is gone when the app closes.
        </div>
      ) : null}
      <label htmlFor={backendId} className="mt-3 mb-1 block font-semibold">
        Backend
      </label>
      <select
        id={backendId}
        className="h-7 w-full rounded border border-line bg-surface px-1 outline-none focus:border-accent"
        value={fields.kind}
        onChange={(e) => chooseKind(e.target.value as BackendKind | "")}
      >
        <option value="">None</option>
        {config.backends.map((backend) => (
          <option key={backend.kind} value={backend.kind}>
            {backendTitles[backend.kind] ?? backend.kind}
          </option>
        ))}
      </select>
      {chosen ? (
        <>
          <div className="mt-2 text-ink-muted">{backendDescriptions[chosen.kind] ?? ""}</div>
          {rules.delegated ? (
            <DelegateFields
              fields={fields}
              info={info}
              asking={asking}
              onProgram={(program) => {
                change({ program });
                setInfo(null);
              }}
              onModel={(model) => change({ model })}
              onSubagents={(subagents) => change({ subagents })}
              onListModels={() => void listModels()}
            />
          ) : (
            <ModelApiFields
              fields={fields}
              chosen={chosen}
              keyStored={rules.keyStored}
              keychainAvailable={config.keychainAvailable}
              onChange={change}
            />
          )}
        </>
      ) : null}
      {error ? <div className="selectable mt-3 break-words whitespace-pre-wrap text-danger">{error}</div> : null}
      <div className="mt-3 flex items-center justify-end gap-2">
        {saved && !error ? <span className="text-ok">Saved.</span> : null}
        {config.inference !== null ? (
          <button type="button" disabled={saving} onClick={remove} className="h-7 rounded border border-line px-3 hover:bg-surface-sunken disabled:opacity-50">
            Remove model backend
          </button>
        ) : null}
        <button
          type="button"
          disabled={!canSave}
          title={saveTitle(rules)}
          onClick={save}
          className="h-7 rounded bg-brand px-3 text-on-brand disabled:opacity-50"
        >
          {saving ? "Saving" : "Save model backend"}
        </button>
      </div>
    </section>
  );
}
