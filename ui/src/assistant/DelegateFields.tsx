import type { DelegateInfo } from "../backend/types";
import { AssistantField, fieldInputClass } from "./AssistantField";
import { delegateModelOptions, signedInLine, type AssistantFields } from "./assistantForm";
import { SUBAGENTS_HELP, SUBAGENTS_LABEL } from "./assistantTexts";

interface DelegateFieldsProps {
  fields: AssistantFields;
  info: DelegateInfo | null;
  asking: boolean;
  onProgram: (text: string) => void;
  onModel: (text: string) => void;
  onSubagents: (on: boolean) => void;
  onListModels: () => void;
}

/** The Copilot CLI's location, its model (listed by asking the CLI) and the subagent option. */
export function DelegateFields({ fields, info, asking, onProgram, onModel, onSubagents, onListModels }: DelegateFieldsProps) {
  return (
    <>
      <AssistantField label="Copilot CLI location" help="Optional. Leave empty to find copilot on PATH. If it is not signed in, run copilot login in a terminal first.">
        {(id) => (
          <input id={id} type="text" spellCheck={false} className={fieldInputClass} placeholder="Found on PATH" value={fields.program} onChange={(e) => onProgram(e.target.value)} />
        )}
      </AssistantField>
      <AssistantField label="Model" help="Leave empty to use the model the Copilot CLI is set to. Each model shows what one request costs against your plan.">
        {(id) => (
          <div className="flex gap-2">
            {info ? (
              <select id={id} className="h-7 min-w-0 flex-1 rounded border border-line bg-surface px-1 outline-none focus:border-accent" value={fields.model} onChange={(e) => onModel(e.target.value)}>
                {delegateModelOptions(info, fields.model).map((option) => (
                  <option key={option.value} value={option.value}>
                    {option.text}
                  </option>
                ))}
              </select>
            ) : (
              <input id={id} type="text" spellCheck={false} className={`${fieldInputClass} flex-1`} placeholder="The CLI's own choice" value={fields.model} onChange={(e) => onModel(e.target.value)} />
            )}
            <button type="button" disabled={asking} onClick={onListModels} className="h-7 shrink-0 rounded border border-line px-3 hover:bg-surface-sunken disabled:opacity-50">
              {asking ? "Asking the CLI" : info ? "Ask again" : "List models"}
            </button>
          </div>
        )}
      </AssistantField>
      {info ? <div className="selectable mt-1 text-[12px] text-ok">{signedInLine(info)}</div> : null}
      <label className="mt-3 flex items-start gap-2">
        <input type="checkbox" className="mt-[3px]" checked={fields.subagents} onChange={(e) => onSubagents(e.target.checked)} />
        <span>
          <span className="font-bold">{SUBAGENTS_LABEL}</span>
          <span className="block text-ink-muted">{SUBAGENTS_HELP}</span>
        </span>
      </label>
    </>
  );
}
