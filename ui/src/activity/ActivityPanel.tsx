import { useMemo, useState } from "react";
import { useBackend } from "../backend/context";
import { toUiError } from "../backend/uiError";
import { IconButton } from "../theme/IconButton";
import { DownloadIcon, RefreshIcon, Spinner } from "../theme/icons";
import { activityExportName, activityJsonl } from "./activityExport";
import { defaultActivityFilter, filterActivity, mergeActivity, outcomeFilterOptions, type ActivityFilter, type ActivityRow } from "./activityRows";
import { activityGridColumns, ActivityRowView } from "./ActivityRowView";
import { useActivityList } from "./useActivityList";

export interface ActivityPanelProps {
  /** Changes whenever the list should be reloaded: after every statement run and chat turn. */
  refreshToken: number;
  onOpenInEditor: (sql: string) => void;
}

interface ExportNotice {
  text: string;
  failed: boolean;
}

const HEADERS: readonly [string, boolean][] = [
  ["Time", false],
  ["By", false],
  ["Mode", false],
  ["Statement", false],
  ["Duration", true],
  ["Rows", true],
  ["Outcome", false],
  ["", false],
];

const grouped = (n: number) => n.toLocaleString("en-US");
const selectClass = "h-6 rounded border border-line bg-surface px-1 outline-none focus:border-accent";

/** What the user and the assistant ran, newest first, with filters, export and reloads. */
export function ActivityPanel({ refreshToken, onOpenInEditor }: ActivityPanelProps) {
  const client = useBackend();
  const [reloads, setReloads] = useState(0);
  const [filter, setFilter] = useState<ActivityFilter>(defaultActivityFilter);
  const [notice, setNotice] = useState<ExportNotice | null>(null);
  const { list, error, loading } = useActivityList(`${refreshToken}:${reloads}`);
  const merged = useMemo(() => (list ? mergeActivity(list) : []), [list]);
  const listed = useMemo(() => filterActivity(merged, filter), [merged, filter]);
  const filtered = filter.actor !== "all" || filter.outcome !== "all";
  const now = new Date();

  const exportListed = async (rows: readonly ActivityRow[]) => {
    try {
      const path = await client.saveTextFile(activityExportName(new Date()), "jsonl", activityJsonl(rows));
      if (path !== null) setNotice({ text: `Saved ${path}`, failed: false });
    } catch (failure) {
      setNotice({ text: toUiError(failure).message, failed: true });
    }
  };

  return (
    <div className="flex h-full flex-col bg-surface-alt" data-activity>
      <div className="flex h-8 shrink-0 items-center gap-2 border-b border-line px-2">
        <label className="flex items-center gap-1.5">
          Run by
          <select className={selectClass} value={filter.actor} onChange={(e) => setFilter({ ...filter, actor: e.target.value as ActivityFilter["actor"] })}>
            <option value="all">Anyone</option>
            <option value="operator">You</option>
            <option value="agent">Agent</option>
          </select>
        </label>
        <label className="flex items-center gap-1.5">
          Outcome
          <select className={selectClass} value={filter.outcome} onChange={(e) => setFilter({ ...filter, outcome: e.target.value as ActivityFilter["outcome"] })}>
            <option value="all">Any</option>
            {outcomeFilterOptions.map((option) => (
              <option key={option.kind} value={option.kind}>
                {option.label}
              </option>
            ))}
          </select>
        </label>
        <span role="status" className="text-ink-muted tabular-nums">
          {filtered ? `${grouped(listed.length)} of ${grouped(merged.length)}` : `${grouped(merged.length)} newest first`}
        </span>
        {filtered ? (
          <button type="button" className="h-6 rounded border border-line px-2 hover:bg-surface-sunken" onClick={() => setFilter(defaultActivityFilter)}>
            Clear
          </button>
        ) : null}
        <span className="flex-1" />
        {notice ? (
          <span className={`selectable max-w-[40%] truncate ${notice.failed ? "text-danger" : "text-ink-muted"}`} title={notice.text} data-export-notice>
            {notice.text}
          </span>
        ) : null}
        {loading ? <Spinner className="text-ink-muted" /> : null}
        <IconButton label="Export what is listed as JSONL" disabled={listed.length === 0} onClick={() => void exportListed(listed)}>
          <DownloadIcon />
        </IconButton>
        <IconButton label="Reload activity" onClick={() => setReloads((n) => n + 1)}>
          <RefreshIcon />
        </IconButton>
      </div>
      <div className="min-h-0 flex-1 overflow-auto bg-surface">
        <div
          className="sticky top-0 grid h-6 items-center gap-x-3 border-b border-line bg-surface-alt px-2 text-[11px] font-semibold tracking-wider text-ink-muted uppercase"
          style={{ gridTemplateColumns: activityGridColumns }}
        >
          {HEADERS.map(([name, right], i) => (
            <span key={i} className={right ? "text-right" : undefined}>
              {name}
            </span>
          ))}
        </div>
        {error !== null ? (
          <div className="selectable px-2 py-2 text-danger">{error}</div>
        ) : listed.length === 0 ? (
          <div className="px-2 py-2 text-ink-muted">{!list ? "Loading" : merged.length === 0 ? "Nothing has been run yet." : "Nothing matches the filters."}</div>
        ) : (
          listed.map((row) => <ActivityRowView key={row.key} row={row} now={now} onOpenInEditor={onOpenInEditor} />)
        )}
      </div>
    </div>
  );
}
