import type { StatementResult } from "../run/runState";
import { WarningIcon } from "../theme/icons";
import { noRowsExcerpt } from "./panelLogic";

/** The Results tab before any statement started. */
export function EmptyResults({ running }: { running: boolean }) {
  return <p className="px-3 py-2 text-[12px] text-ink-muted">{running ? "Starting" : "Run a statement to see its result here."}</p>;
}

interface PanelTabProps {
  label: string;
  selected: boolean;
  onSelect: () => void;
  count?: number;
}

/** One of the panel's two tabs, with the Messages count as a pill. */
export function PanelTab({ label, selected, onSelect, count = 0 }: PanelTabProps) {
  return (
    <button
      type="button"
      role="tab"
      aria-selected={selected}
      onClick={onSelect}
      className={`flex h-6 items-center rounded px-2 ${
        selected ? "bg-surface font-semibold text-ink shadow-sm" : "text-ink-muted hover:text-ink"
      }`}
    >
      {label}
      {count > 0 ? (
        <span className="ml-1 rounded-full bg-warn px-1.5 text-[10px] font-semibold text-surface">{count}</span>
      ) : null}
    </button>
  );
}

/** The strip over an empty grid when the provider answered with a notice instead of rows. */
export function NoRowsBanner({ statement, onDetails }: { statement: StatementResult; onDetails: () => void }) {
  return (
    <div className="flex shrink-0 items-start gap-2 border-b border-line bg-warn/10 px-3 py-1.5 text-warn">
      <WarningIcon className="mt-0.5" />
      <div className="min-w-0 flex-1">
        <div>
          No rows came back, and the provider answered with a message. Nothing may have matched, or the call may not have
          succeeded.
        </div>
        <div className="selectable truncate font-mono text-[12px]">{noRowsExcerpt(statement)}</div>
      </div>
      <button type="button" className="underline" onClick={onDetails}>
        Details
      </button>
    </div>
  );
}
