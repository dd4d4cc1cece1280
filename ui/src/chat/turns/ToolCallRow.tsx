import { useMemo, useState } from "react";
import type { ApprovalDecision, ResultTable } from "../../backend/types";
import { formatElapsed, formatRowCount } from "../../results/format";
import { nextSort, sortRows, type SortState } from "../../results/sorting";
import { CheckIcon, ErrorIcon, Spinner, WarningIcon } from "../../theme/icons";
import { CompactResultTable, StatementView, statementSummary } from "../results";
import type { ToolItem } from "../model/chatTypes";
import { argumentSummary, toolLabel } from "../model/chatVocabulary";
import { ApprovalCard } from "./ApprovalCard";
import { equivalentSql } from "./equivalentSql";

export interface ToolCallRowProps {
  item: ToolItem;
  onOpenInEditor: (sql: string) => void;
  onAnswer: (approvalId: string, decision: ApprovalDecision) => void;
}

const PROVIDER_NOTE =
  "A provider answered a call with this while the statement ran. The assistant was given the result above and not this message.";

function StateIcon({ item }: { item: ToolItem }) {
  if (item.status === "running") {
    return item.approval?.decision === "pending" ? <WarningIcon className="text-warn" /> : <Spinner className="text-ink-muted" />;
  }
  return item.status === "error" ? <ErrorIcon className="text-ink-muted" /> : <CheckIcon className="text-ok" />;
}

/** What the call gave back: still running, its failure, its rows, or its text. */
interface CallOutcomeProps {
  item: ToolItem;
  table: ResultTable | null;
  sort: SortState | null;
  onSort: (column: number) => void;
}

function CallOutcome({ item, table, sort, onSort }: CallOutcomeProps) {
  const sorted = useMemo(() => (table ? sortRows(table.rows, sort) : []), [table, sort]);
  if (item.status === "running") return <div className="px-2 py-1.5 text-ink-muted">Running</div>;
  if (item.status === "error") {
    if (item.approval?.decision !== "accept") return null;
    return (
      <pre className="selectable m-0 px-2 py-1.5 font-mono text-[12px] break-words whitespace-pre-wrap text-danger">
        {item.text.trim() || "This did not complete."}
      </pre>
    );
  }
  if (table && table.rows.length > 0) {
    return (
      <CompactResultTable
        columns={table.columns}
        rows={sorted}
        sort={sort}
        onSort={onSort}
        visibleRows={6}
      />
    );
  }
  return (
    <pre className="selectable m-0 max-h-60 overflow-auto px-2 py-1.5 font-mono text-[12px] break-words whitespace-pre-wrap">
      {table ? "No rows." : item.text.trim() || "(no output)"}
    </pre>
  );
}

/** One tool call of a turn: a line that opens to its statement, its result and the engine's notes. */
export function ToolCallRow({ item, onOpenInEditor, onAnswer }: ToolCallRowProps) {
  const [open, setOpen] = useState(false);
  const [sort, setSort] = useState<SortState | null>(null);
  const summary = statementSummary(item, argumentSummary(item.arguments));
  const equivalent = item.sql === null ? equivalentSql(item.tool, item.arguments) : null;
  const table = item.table && item.table.columns.length > 0 ? item.table : null;
  const showApproval = item.approval !== null && (item.approval.decision === "pending" || open);

  return (
    <div data-tool-call={item.callId} data-status={item.status}>
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
        className="flex h-6 w-full min-w-0 items-center gap-2 rounded px-1 text-left hover:bg-surface-sunken"
      >
        <StateIcon item={item} />
        <span className="shrink-0">{toolLabel(item.tool)}</span>
        {item.agent !== null ? (
          <span className="shrink-0 rounded-full border border-line px-1.5 text-[11px] text-ink-muted" title={`Run by the subagent ${item.agent}`}>
            {item.agent}
          </span>
        ) : null}
        <span className="min-w-0 flex-1 truncate font-mono text-[12px] text-ink-muted">{summary}</span>
        {item.status === "done" && table ? (
          <span className="shrink-0 text-[11px] text-ink-muted tabular-nums">{formatRowCount(table.totalRows)}</span>
        ) : null}
        {item.elapsedMs !== null ? <span className="shrink-0 text-[11px] text-ink-muted tabular-nums">{formatElapsed(item.elapsedMs)}</span> : null}
      </button>
      {showApproval && item.approval ? (
        <div className="my-1 overflow-hidden rounded-lg border border-line">
          <ApprovalCard approval={item.approval} onAnswer={onAnswer} />
        </div>
      ) : null}
      {open ? (
        <div className="my-1 divide-y divide-line overflow-hidden rounded-lg border border-line bg-surface" data-call-details>
          {item.sql !== null ? <StatementView sql={item.sql} onOpen={() => onOpenInEditor(item.sql!)} /> : null}
          {equivalent !== null ? <StatementView sql={equivalent} label="Equivalent SQL" onOpen={() => onOpenInEditor(equivalent)} /> : null}
          <CallOutcome item={item} table={table} sort={sort} onSort={(column) => setSort((current) => nextSort(current, column))} />
          {item.engineNotes.length > 0 ? (
            <div className="selectable px-2 py-1.5 text-ink-muted">
              <div>{PROVIDER_NOTE}</div>
              {item.engineNotes.map((note, i) => (
                <div key={i} className="truncate font-mono text-[12px]" title={note}>
                  {note}
                </div>
              ))}
            </div>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
