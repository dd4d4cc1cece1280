import type { KeyboardEvent, Ref } from "react";
import type { AgentConfig, SafetyMode } from "../../backend/types";
import { ModelIcon, SendIcon, ShieldIcon, StopIcon, WarningIcon } from "../../theme/icons";
import { backendInfo, backendName, safetyModeDescription, safetyModes } from "./backendTexts";

export interface ComposerProps {
  config: AgentConfig | null;
  draft: string;
  busy: boolean;
  /** An approval waits for the user. */
  waiting: boolean;
  engineRunning: boolean;
  onDraft: (text: string) => void;
  onSend: () => void;
  onStop: () => void;
  onSafetyMode: (mode: SafetyMode) => void;
  onOpenModelSettings: () => void;
  textareaRef?: Ref<HTMLTextAreaElement>;
}

/** What the composer says about the backend: its name and model, or that none is set up. */
function backendText(config: AgentConfig | null): { text: string; configured: boolean; delegated: boolean } {
  const inference = config?.inference;
  if (!inference) return { text: "Set up a model", configured: false, delegated: false };
  const info = backendInfo(config, inference.kind);
  const model = inference.model || info?.defaultModel || "";
  const text = [backendName(inference.kind), model].filter((part) => part !== "").join(", ");
  return { text, configured: true, delegated: info?.delegated ?? false };
}

/** The message box with the backend, the safety mode and send or stop. */
export function Composer(props: ComposerProps) {
  const { config, draft, busy, waiting, engineRunning, onDraft, onSend, onStop, onSafetyMode, onOpenModelSettings, textareaRef } = props;
  const backend = backendText(config);
  const mode = config?.safetyMode ?? "safe";
  const description = safetyModeDescription(mode, backend.delegated);

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key !== "Enter" || e.shiftKey || e.nativeEvent.isComposing || e.keyCode === 229) return;
    e.preventDefault();
    onSend();
  };

  return (
    <div className="w-full">
      {waiting ? (
        <div className="mb-1.5 flex items-center gap-1 text-warn" data-waiting>
          <WarningIcon /> Waiting for your decision above.
        </div>
      ) : null}
      <div className="rounded-2xl border border-line bg-surface shadow-sm focus-within:border-accent">
        <textarea
          ref={textareaRef}
          aria-label="Message"
          rows={2}
          value={draft}
          disabled={!engineRunning}
          placeholder={engineRunning ? "Ask about your providers" : "The engine is not running."}
          onChange={(e) => onDraft(e.target.value)}
          onKeyDown={onKeyDown}
          className="selectable block min-h-14 w-full resize-none bg-transparent px-3.5 pt-2.5 outline-none disabled:cursor-not-allowed"
        />
        <div className="flex items-center gap-1 p-2">
          <button
            type="button"
            title={backend.configured ? "The model backend. Click to change it." : "No model backend is set up. Click to choose one."}
            onClick={onOpenModelSettings}
            className={`flex h-7 min-w-0 items-center gap-1.5 rounded px-2 hover:bg-surface-sunken ${backend.configured ? "text-ink-muted" : "text-accent"}`}
          >
            <ModelIcon />
            <span className="truncate">{backend.text}</span>
          </button>
          <label className="flex h-7 shrink-0 items-center gap-1 rounded px-1.5 text-ink-muted" title={description}>
            <ShieldIcon />
            <select
              aria-label="Safety mode"
              value={mode}
              disabled={busy || config === null}
              onChange={(e) => onSafetyMode(e.target.value as SafetyMode)}
              className="bg-transparent outline-none disabled:opacity-60"
            >
              {safetyModes.map((m) => (
                <option key={m.mode} value={m.mode}>
                  {m.label}
                </option>
              ))}
            </select>
          </label>
          <span className="flex-1" />
          {busy ? (
            <button
              type="button"
              aria-label="Stop"
              title="Stops the turn. A statement the engine has already started is not interrupted."
              onClick={onStop}
              className="flex h-8 w-8 items-center justify-center rounded-full border border-line hover:bg-surface-sunken"
            >
              <StopIcon />
            </button>
          ) : (
            <button
              type="button"
              aria-label="Send"
              title="Send"
              disabled={!engineRunning || draft.trim() === ""}
              onClick={onSend}
              className="flex h-8 w-8 items-center justify-center rounded-full bg-brand text-on-brand disabled:opacity-40"
            >
              <SendIcon />
            </button>
          )}
        </div>
      </div>
      <div className="mt-1 flex gap-3 px-1 text-[12px] text-ink-muted">
        <span className="min-w-0 flex-1">{description}</span>
        <span className="shrink-0">Enter to send, Shift+Enter for a new line</span>
      </div>
    </div>
  );
}
