import { formatElapsed } from "../results/format";
import { IconButton } from "../theme/IconButton";
import { OpenInEditorIcon } from "../theme/icons";
import { formatActivityTime } from "./activityExport";
import type { ActivityRow, ActivityTone } from "./activityRows";

/** Time, By, Mode, Statement, Duration, Rows, Outcome and the row's button: shared by header and rows. */
export const activityGridColumns = "104px 48px 86px minmax(0,1fr) 72px 52px minmax(96px,170px) 24px";

export const toneClass: Readonly<Record<ActivityTone, string>> = {
  ok: "text-ok",
  warn: "text-warn",
  error: "text-danger",
  muted: "text-ink-muted",
};

const twoLines = "line-clamp-2";

function ByBadge({ agent }: { agent: boolean }) {
  return agent ? (
    <span className="rounded-sm bg-brand px-1 text-[10px] font-semibold text-on-brand" title="Run by the assistant, through the agent channel">
      Agent
    </span>
  ) : (
    <span className="rounded-sm border border-line px-1 text-[10px] font-semibold text-ink-muted" title="Run by you, from the editor">
      You
    </span>
  );
}

/** One row of the activity list. */
export function ActivityRowView({ row, now, onOpenInEditor }: { row: ActivityRow; now: Date; onOpenInEditor: (sql: string) => void }) {
  const agent = row.channel === "agent";
  return (
    <div
      className="group grid items-start gap-x-3 border-b border-line/70 px-2 py-1.5"
      style={{ gridTemplateColumns: activityGridColumns }}
      data-activity-row={row.channel}
    >
      <span className="text-[12px] text-ink-muted tabular-nums">{formatActivityTime(row.time, now)}</span>
      <span>
        <ByBadge agent={agent} />
      </span>
      <span
        className="truncate font-mono text-[12px] text-ink-muted"
        title={agent ? "The safety mode the engine applied" : "The safety mode applies to the agent"}
      >
        {row.mode}
      </span>
      <span className="min-w-0">
        <span className={`selectable font-mono text-[12px] break-words ${twoLines}`} title={row.label}>
          {row.label}
        </span>
        {row.detail !== "" ? (
          <span className="block truncate text-[11px] text-ink-muted" title="Engine tool and query class">
            {row.detail}
          </span>
        ) : null}
        {row.error !== null ? (
          <span className={`selectable text-[12px] break-words text-danger ${twoLines}`} title={row.error}>
            {row.error}
          </span>
        ) : null}
      </span>
      <span className="text-right text-[12px] text-ink-muted tabular-nums">{row.durationMs === null ? "" : formatElapsed(row.durationMs)}</span>
      <span
        className="text-right text-[12px] text-ink-muted tabular-nums"
        title={agent ? "The engine does not record a row count for the agent" : undefined}
      >
        {row.rowCount === null ? "" : row.rowCount.toLocaleString("en-US")}
      </span>
      <span className={toneClass[row.tone]} title={agent ? (row.decision ?? undefined) : undefined}>
        {row.outcome}
      </span>
      <span>
        {row.sql !== null ? (
          <IconButton
            label="Open in editor"
            className="opacity-0 group-hover:opacity-100 focus-visible:opacity-100"
            onClick={() => onOpenInEditor(row.sql!)}
          >
            <OpenInEditorIcon />
          </IconButton>
        ) : null}
      </span>
    </div>
  );
}
