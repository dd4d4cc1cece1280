import type { Notice, QueryEvent, RunSummary, StatementError, UiError } from "../backend";
import { RowList, type Row } from "./rowList";

// The page's model of one statement run, folded from the backend's channel messages.

export type { Notice, QueryEvent, RunSummary, StatementError, UiError } from "../backend";

export type StatementStatus = "running" | "done" | "failed" | "abandoned";

export interface StatementResult {
  index: number;
  sql: string;
  status: StatementStatus;
  columns: string[] | null;
  rows: RowList;
  rowCount: number | null;
  elapsedMs: number | null;
  notices: Notice[];
  engineLog: string[];
  error: StatementError | null;
}

export interface RunState {
  runId: string | null;
  origin: "operator" | "agent";
  running: boolean;
  total: number;
  statements: StatementResult[];
  summary: RunSummary | null;
  hostError: UiError | null;
}

export type RunAction =
  | { type: "start"; runId: string }
  | { type: "event"; runId: string; event: QueryEvent }
  | { type: "events"; runId: string; events: readonly QueryEvent[] }
  | { type: "finish"; runId: string; summary: RunSummary }
  | { type: "fail"; runId: string; error: UiError };

export const initialRunState: RunState = {
  runId: null,
  origin: "operator",
  running: false,
  total: 0,
  statements: [],
  summary: null,
  hostError: null,
};

/** Returns the state of a run that has just started. */
export function startRunState(runId: string): RunState {
  return { ...initialRunState, runId, running: true };
}

/** Returns a statement that has just started. */
export function newStatementResult(index: number, sql: string): StatementResult {
  return {
    index,
    sql,
    status: "running",
    columns: null,
    rows: RowList.empty,
    rowCount: null,
    elapsedMs: null,
    notices: [],
    engineLog: [],
    error: null,
  };
}

/** Returns the state with statement `index` changed, or the same state when no statement has that index. */
export function updateStatement(
  state: RunState,
  index: number,
  change: (statement: StatementResult) => StatementResult,
): RunState {
  if (!state.statements.some((statement) => statement.index === index)) return state;
  return {
    ...state,
    statements: state.statements.map((statement) => (statement.index === index ? change(statement) : statement)),
  };
}

/**
 * Returns the state with one channel message applied; events the page does not know, messages
 * without data and unknown indexes change nothing.
 */
export function applyQueryEvent(state: RunState, message: QueryEvent): RunState {
  if (typeof message.data !== "object" || message.data === null) return state;
  switch (message.event) {
    case "statementStarted": {
      const { index, total, sql } = message.data;
      return { ...state, total, statements: [...state.statements, newStatementResult(index, sql)] };
    }
    case "columns": {
      const { index, columns } = message.data;
      return updateStatement(state, index, (s) => ({ ...s, columns }));
    }
    case "rows": {
      const { index, rows } = message.data;
      return updateStatement(state, index, (s) => ({ ...s, rows: s.rows.append(rows ?? []) }));
    }
    case "notice": {
      const { index, notice } = message.data;
      return updateStatement(state, index, (s) => ({ ...s, notices: [...s.notices, notice] }));
    }
    case "engineLog": {
      const { index, lines } = message.data;
      return updateStatement(state, index, (s) => ({ ...s, engineLog: [...s.engineLog, ...(lines ?? [])] }));
    }
    case "statementFinished": {
      const { index, rowCount, elapsedMs } = message.data;
      return updateStatement(state, index, (s) => ({ ...s, status: "done", rowCount, elapsedMs }));
    }
    case "statementFailed": {
      const { index, error, elapsedMs } = message.data;
      return updateStatement(state, index, (s) => ({ ...s, status: "failed", error, elapsedMs }));
    }
    default:
      return state;
  }
}

function endRunning(state: RunState, status: StatementStatus): StatementResult[] {
  return state.statements.map((s) => (s.status === "running" ? { ...s, status } : s));
}

/** Returns the ended run: statements still running become abandoned or failed as the summary says. */
export function finishRun(state: RunState, summary: RunSummary): RunState {
  return {
    ...state,
    running: false,
    summary,
    statements: endRunning(state, summary.abandoned ? "abandoned" : "failed"),
  };
}

/** Returns the run ended by a failure of the run call itself. */
export function failRun(state: RunState, error: UiError): RunState {
  return { ...state, running: false, hostError: error, statements: endRunning(state, "failed") };
}

/** Lets go of the rows of every statement of a run that is no longer shown. */
export function releaseRows(state: RunState): void {
  for (const statement of state.statements) statement.rows.release();
}

/** Folds one action into the run; actions of any other run leave it unchanged. */
export function runReducer(state: RunState, action: RunAction): RunState {
  if (action.type === "start") return startRunState(action.runId);
  if (action.runId !== state.runId) return state;
  switch (action.type) {
    case "event":
      return applyQueryEvent(state, action.event);
    case "events":
      return action.events.reduce(applyQueryEvent, state);
    case "finish":
      return finishRun(state, action.summary);
    case "fail":
      return failRun(state, action.error);
  }
}

/** Returns a finished one-statement run holding a table that the assistant obtained. */
export function agentRunState(
  runId: string,
  sql: string,
  columns: string[],
  rows: readonly Row[],
  elapsedMs: number,
  notes: readonly string[],
): RunState {
  const statement: StatementResult = {
    ...newStatementResult(0, sql),
    status: "done",
    columns,
    rows: RowList.from(rows),
    rowCount: rows.length,
    elapsedMs,
    notices: notes.map((note) => ({ severity: "NOTICE", code: "", message: note, detail: note })),
  };
  return { ...initialRunState, runId, origin: "agent", total: 1, statements: [statement] };
}

/** Returns a counter-based maker of run ids "run-{base-36 time}-{n}". */
export function runIdMaker(now: () => number = Date.now): () => string {
  let counter = 0;
  return () => `run-${now().toString(36)}-${++counter}`;
}

/** Returns a fresh run id for this page. */
export const newRunId = runIdMaker();
