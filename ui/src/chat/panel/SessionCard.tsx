import { Popover } from "../../controls/Popover";
import type { SessionItem } from "../model/chatTypes";
import { safetyModeDescription, safetyModeLabel, type BackendSummary } from "./backendTexts";

const chipClass = "rounded-full border border-line bg-surface-alt px-2 text-[11px] text-ink-muted";

/** The session a turn opened: chips naming who answers, with what model and mode; details on a click. */
export function SessionCard({ item, backend }: { item: SessionItem; backend: BackendSummary }) {
  const delegated = item.agent !== undefined;
  const mode = safetyModeLabel(item.mode);
  const who = delegated ? [item.agent, item.agentVersion].filter((part) => part).join(" ") : backend.name;
  const model = delegated ? (item.model ?? "") : backend.model;
  const chips = [who, model, mode, `${item.tools} engine tools only`].filter((chip) => chip !== "");
  const rows: [string, string][] = [
    [delegated ? "Agent" : "Backend", who],
    ...(delegated ? [["Driven over", item.agentProtocol ?? ""] as [string, string]] : []),
    ["Model", model || "The backend default"],
    ["Safety mode", `${mode}. ${safetyModeDescription(item.mode, delegated)}`],
    ["Tools", `${item.tools} tools from the engine and no others. The model has no shell and no file access.`],
    ...(!delegated && item.protocolVersion !== "" ? [["Engine protocol", `MCP ${item.protocolVersion}`] as [string, string]] : []),
  ];
  return (
    <div data-session>
      <Popover
        label="Session details"
        triggerClassName="flex flex-wrap items-center gap-1 rounded text-left"
        trigger={chips.map((chip, i) => (
          <span key={i} className={chipClass}>
            {chip}
          </span>
        ))}
      >
        <dl className="m-0 grid grid-cols-[auto_1fr] gap-x-3 gap-y-1.5">
          {rows.map(([name, value]) => (
            <div key={name} className="contents">
              <dt className="text-ink-muted">{name}</dt>
              <dd className="selectable m-0 break-words">{value}</dd>
            </div>
          ))}
        </dl>
      </Popover>
    </div>
  );
}
