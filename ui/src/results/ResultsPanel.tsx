import { useCallback, useMemo, useRef, useState } from "react";
import { copyToClipboard, useBackend } from "../backend";
import { ContextMenu } from "../controls/ContextMenu";
import { Splitter } from "../controls/Splitter";
import type { RunState } from "../run/runState";
import { DownloadIcon, SidePanelIcon } from "../theme/icons";
import { IconButton } from "../theme/IconButton";
import { cellCopyText } from "./cellView";
import { CellViewer } from "./CellViewer";
import { countMessages, hasResultSet, noRowsWithNotices, resultSetOptions, shownStatement } from "./panelLogic";
import { EmptyResults, NoRowsBanner, PanelTab } from "./PanelParts";
import { copyResultAsMarkdown, exportResult, type StatusMessage } from "./resultActions";
import { ResultGrid, type CellSelection } from "./ResultGrid";
import { RunMessages } from "./RunMessages";
import { RunStatus } from "./RunStatus";
import { nextSort, sortRowsIncrementally, type SortedRows, type SortState } from "./sorting";

export interface ResultsPanelProps {
  run: RunState;
  onStopWaiting: () => void;
}

export const VIEWER_WIDTH = { initial: 380, min: 220, max: 900 } as const;

/** What one run produced: result sets, progress, messages, cell viewer and exports. Resets per run id. */
export function ResultsPanel({ run, onStopWaiting }: ResultsPanelProps) {
  return <RunResults key={run.runId === null ? "none" : `run:${run.runId}`} run={run} onStopWaiting={onStopWaiting} />;
}

function RunResults({ run, onStopWaiting }: ResultsPanelProps) {
  const client = useBackend();
  const [tab, setTab] = useState<"results" | "messages">("results");
  const [chosen, setChosen] = useState<number | null>(null);
  const [selection, setSelection] = useState<CellSelection | null>(null);
  const [sortRecord, setSortRecord] = useState<{ index: number; sort: SortState } | null>(null);
  const [status, setStatus] = useState<StatusMessage | null>(null);
  const [viewerOpen, setViewerOpen] = useState(false);
  const [viewerWidth, setViewerWidth] = useState<number>(VIEWER_WIDTH.initial);
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  const exportButton = useRef<HTMLButtonElement>(null);

  const shown = shownStatement(run, chosen);
  const withResult = shown !== null && hasResultSet(shown);
  const appliedSort = shown && sortRecord && sortRecord.index === shown.index ? sortRecord.sort : null;
  const shownRows = shown?.rows;
  const sortCache = useRef<SortedRows | null>(null);
  const displayed = useMemo(() => {
    if (!shownRows) return [];
    sortCache.current = sortRowsIncrementally(sortCache.current, shownRows, appliedSort);
    return sortCache.current.rows;
  }, [shownRows, appliedSort]);
  const options = resultSetOptions(run);
  const messages = countMessages(run);

  const onHeader = useCallback(
    (column: number) => {
      if (!shown) return;
      const next = nextSort(appliedSort, column);
      setSortRecord(next ? { index: shown.index, sort: next } : null);
      setSelection(null);
    },
    [shown, appliedSort],
  );
  const onCopyCell = useCallback(
    (cell: CellSelection) => {
      const text = cellCopyText(displayed.at(cell.row)?.[cell.column] ?? null);
      if (text !== null) void copyToClipboard(client, text);
    },
    [client, displayed],
  );
  const onOpenCell = useCallback((cell: CellSelection) => {
    setSelection(cell);
    setViewerOpen(true);
  }, []);

  const openMenu = () => {
    const rect = exportButton.current?.getBoundingClientRect();
    if (rect) setMenuAt({ x: rect.right - 200, y: rect.bottom + 2 });
  };
  const runExport = async (kind: "csv" | "json") => {
    if (!shown?.columns?.length) return;
    const message = await exportResult(client, kind, shown.columns, displayed);
    if (message) setStatus(message);
  };
  const copyMarkdown = async () => {
    if (!shown?.columns?.length) return;
    setStatus(await copyResultAsMarkdown(client, shown.columns, displayed));
  };

  return (
    <div className="flex h-full min-h-0 flex-col bg-surface">
      <div role="toolbar" className="flex h-8 shrink-0 items-center gap-1 border-b border-line bg-surface-alt px-2">
        <div role="tablist" className="flex items-center gap-1">
          <PanelTab label="Results" selected={tab === "results"} onSelect={() => setTab("results")} />
          <PanelTab label="Messages" selected={tab === "messages"} onSelect={() => setTab("messages")} count={messages} />
        </div>
        {tab === "results" && options.length > 1 ? (
          <select
            aria-label="Result set"
            className="ml-2 h-6 max-w-64 rounded border border-line bg-surface"
            value={shown?.index ?? ""}
            onChange={(e) => {
              setChosen(Number(e.target.value));
              setSelection(null);
            }}
          >
            {options.map((option) => (
              <option key={option.index} value={option.index}>
                {option.label}
              </option>
            ))}
          </select>
        ) : null}
        <span className="flex-1" />
        {run.origin === "agent" ? (
          <span
            title="This result came from a statement the assistant ran"
            className="rounded bg-brand px-1.5 text-[10px] font-semibold text-on-brand"
          >
            Assistant
          </span>
        ) : null}
        {status ? (
          <span
            role="status"
            title={status.text}
            className={`selectable max-w-[45%] truncate ${status.failed ? "text-danger" : "text-ink-muted"}`}
          >
            {status.text}
          </span>
        ) : null}
        <RunStatus run={run} shown={shown} onStopWaiting={onStopWaiting} />
        {tab === "results" && withResult && !run.running ? (
          <button
            ref={exportButton}
            type="button"
            title="Export or copy the result"
            aria-label="Export or copy the result"
            aria-haspopup="menu"
            onClick={openMenu}
            className="inline-flex h-6 w-6 items-center justify-center rounded text-ink-muted hover:bg-surface-sunken hover:text-ink"
          >
            <DownloadIcon />
          </button>
        ) : null}
        {tab === "results" && withResult ? (
          <IconButton
            label={viewerOpen ? "Hide cell viewer" : "Show cell viewer"}
            active={viewerOpen}
            onClick={() => setViewerOpen(!viewerOpen)}
          >
            <SidePanelIcon />
          </IconButton>
        ) : null}
      </div>
      {menuAt ? (
        <ContextMenu
          x={menuAt.x}
          y={menuAt.y}
          label="Export or copy the result"
          onClose={() => setMenuAt(null)}
          items={[
            { label: "Export as CSV...", onSelect: () => void runExport("csv") },
            { label: "Export as JSON...", onSelect: () => void runExport("json") },
            { label: "Copy as Markdown table", onSelect: () => void copyMarkdown() },
          ]}
        />
      ) : null}
      <div className="min-h-0 flex-1">
        {tab === "messages" ? (
          <RunMessages run={run} />
        ) : run.statements.length === 0 && !run.hostError ? (
          <EmptyResults running={run.running} />
        ) : withResult ? (
          <div className="flex h-full min-h-0 flex-col">
            {noRowsWithNotices(shown) ? <NoRowsBanner statement={shown} onDetails={() => setTab("messages")} /> : null}
            <div className="flex min-h-0 flex-1">
              <div className="min-w-0 flex-1">
                <ResultGrid
                  columns={shown.columns!}
                  rows={displayed}
                  selected={selection}
                  onSelect={setSelection}
                  onOpen={onOpenCell}
                  onCopy={onCopyCell}
                  sort={appliedSort}
                  onSort={onHeader}
                />
              </div>
              {viewerOpen ? (
                <>
                  <Splitter
                    orientation="vertical"
                    label="Resize cell viewer"
                    onResize={(d) =>
                      setViewerWidth((w) => Math.min(VIEWER_WIDTH.max, Math.max(VIEWER_WIDTH.min, w - d)))
                    }
                  />
                  <div className="h-full shrink-0" style={{ width: viewerWidth }}>
                    {selection ? (
                      <CellViewer
                        column={shown.columns![selection.column] ?? ""}
                        rowNumber={selection.row + 1}
                        value={displayed.at(selection.row)?.[selection.column] ?? null}
                        onClose={() => setViewerOpen(false)}
                      />
                    ) : (
                      <div className="h-full border-l border-line p-3 text-ink-muted">Select a cell to see its full value.</div>
                    )}
                  </div>
                </>
              ) : null}
            </div>
          </div>
        ) : (
          <RunMessages run={run} />
        )}
      </div>
    </div>
  );
}
