import { useMemo, useState } from "react";
import { useBackend } from "../../backend/context";
import type { Cell } from "../../backend/types";
import type { ChartModel } from "../../charts/chartTypes";
import { ChartView } from "../../charts/ChartView";
import { exportResult, type StatusMessage } from "../../results/resultActions";
import { nextSort, sortRows, type SortState } from "../../results/sorting";
import { IconButton } from "../../theme/IconButton";
import { ChartIcon, CodeIcon, DownloadIcon, GoToIcon, TableIcon } from "../../theme/icons";
import { rowCountText } from "./cardTexts";
import { CompactResultTable } from "./CompactResultTable";
import { StatementView } from "./StatementView";
import { ViewToggleButton } from "./ViewToggleButton";

export interface CardChart {
  model: ChartModel;
  xLabel: string | null;
  yLabel: string | null;
}

export interface ResultCardProps {
  title?: string | null;
  columns: readonly string[];
  rows: readonly (readonly Cell[])[];
  totalRows?: number | null;
  sql?: string | null;
  chart?: CardChart | null;
  notes?: readonly string[];
  onOpenInEditor?: (sql: string) => void;
  onOpenGrid?: () => void;
  visibleRows?: number;
}

const NO_NOTES: readonly string[] = [];

/** A result set in the chat: title, row count, chart or compact table, statement, CSV download. */
export function ResultCard({
  title = null,
  columns,
  rows,
  totalRows = null,
  sql = null,
  chart = null,
  notes = NO_NOTES,
  onOpenInEditor,
  onOpenGrid,
  visibleRows,
}: ResultCardProps) {
  const client = useBackend();
  const [viewMode, setViewMode] = useState<"chart" | "table">(chart ? "chart" : "table");
  const [sort, setSort] = useState<SortState | null>(null);
  const [showStatement, setShowStatement] = useState(false);
  const [saveStatus, setSaveStatus] = useState<StatusMessage | null>(null);
  const sorted = useMemo(() => sortRows(rows, sort), [rows, sort]);
  const view = chart && viewMode === "chart" ? "chart" : "table";

  const download = async () => {
    const outcome = await exportResult(client, "csv", columns, sorted);
    if (outcome !== null) setSaveStatus(outcome);
  };

  return (
    <div className="rounded-lg border border-line bg-surface" data-result-card={view}>
      <div className="flex min-h-8 items-center gap-1 px-2">
        {title ? (
          <span className="selectable min-w-0 truncate font-semibold" title={title}>
            {title}
          </span>
        ) : null}
        <span className="shrink-0 text-[12px] text-ink-muted tabular-nums">{rowCountText(rows.length, totalRows)}</span>
        <span className="flex-1" />
        {saveStatus ? (
          <span
            role="status"
            title={saveStatus.text}
            className={`max-w-[40%] truncate text-[12px] ${saveStatus.failed ? "text-danger" : "text-ink-muted"}`}
          >
            {saveStatus.text}
          </span>
        ) : null}
        {chart ? (
          <div role="group" aria-label="View" className="flex shrink-0 items-center rounded border border-line">
            <ViewToggleButton label="Chart" active={viewMode === "chart"} onClick={() => setViewMode("chart")} icon={<ChartIcon />} />
            <ViewToggleButton label="Table" active={viewMode === "table"} onClick={() => setViewMode("table")} icon={<TableIcon />} />
          </div>
        ) : null}
        {sql !== null ? (
          <IconButton label={showStatement ? "Hide the statement" : "Show the statement"} active={showStatement} onClick={() => setShowStatement((v) => !v)}>
            <CodeIcon />
          </IconButton>
        ) : null}
        <IconButton label="Download as CSV" onClick={() => void download()}>
          <DownloadIcon />
        </IconButton>
        {onOpenGrid ? (
          <IconButton label="Open in the results grid" onClick={onOpenGrid}>
            <GoToIcon />
          </IconButton>
        ) : null}
      </div>
      {showStatement && sql !== null ? (
        <StatementView sql={sql} onOpen={onOpenInEditor ? () => onOpenInEditor(sql) : undefined} />
      ) : null}
      <div className={`border-t border-line ${view === "chart" ? "px-2 pt-2 pb-1" : notes.length === 0 ? "overflow-hidden rounded-b-lg" : ""}`}>
        {view === "chart" && chart ? (
          <ChartView model={chart.model} title={title ?? "Chart"} xLabel={chart.xLabel} yLabel={chart.yLabel} />
        ) : (
          <CompactResultTable
            columns={columns}
            rows={sorted}
            sort={sort}
            onSort={(column) => setSort((current) => nextSort(current, column))}
            visibleRows={visibleRows}
          />
        )}
      </div>
      {notes.length > 0 ? (
        <div className="selectable border-t border-line px-2 py-1 text-[12px] text-ink-muted" data-card-notes>
          {notes.map((note, i) => (
            <div key={i}>{note}</div>
          ))}
        </div>
      ) : null}
    </div>
  );
}
