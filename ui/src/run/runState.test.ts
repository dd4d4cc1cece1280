import { describe, expect, it } from "vitest";
import { RowList } from "./rowList";
import {
  agentRunState,
  initialRunState,
  runIdMaker,
  runReducer,
  type QueryEvent,
  type RunAction,
  type RunState,
} from "./runState";

const summary = (over: Partial<{ statements: number; completed: number; failed: boolean; abandoned: boolean }> = {}) => ({
  statements: 1,
  completed: 1,
  failed: false,
  abandoned: false,
  elapsedMs: 5,
  ...over,
});
const ev = (runId: string, event: string, data: unknown): RunAction => ({
  type: "event",
  runId,
  event: { event, data } as QueryEvent,
});
const started = (runId: string, index: number, total: number, sql = `S${index}`) =>
  ev(runId, "statementStarted", { index, total, sql });
const rowsOf = (n: number, from = 0) => Array.from({ length: n }, (_, i) => [String(from + i)]);

function fold(actions: RunAction[], state: RunState = initialRunState): RunState {
  return actions.reduce(runReducer, state);
}
const view = (state: RunState) =>
  state.statements.map((s) => ({ index: s.index, status: s.status, rows: s.rows.length }));

describe("run reducer", () => {
  it("starts idle", () => {
    expect(initialRunState).toEqual({
      runId: null,
      origin: "operator",
      running: false,
      total: 0,
      statements: [],
      summary: null,
      hostError: null,
    });
  });

  it.each<[string, RunAction[], { index: number; status: string; rows: number }[], Partial<RunState>]>([
    [
      "rows before columns are kept; rows for an unknown index are dropped",
      [{ type: "start", runId: "r" }, started("r", 0, 1), ev("r", "rows", { index: 0, rows: rowsOf(2) }), ev("r", "rows", { index: 4, rows: rowsOf(3) })],
      [{ index: 0, status: "running", rows: 2 }],
      { running: true, total: 1 },
    ],
    [
      "stopping during the second of three statements",
      [
        { type: "start", runId: "r" },
        started("r", 0, 3),
        ev("r", "statementFinished", { index: 0, rowCount: 0, elapsedMs: 1 }),
        started("r", 1, 3),
        { type: "finish", runId: "r", summary: summary({ statements: 3, abandoned: true }) },
      ],
      [
        { index: 0, status: "done", rows: 0 },
        { index: 1, status: "abandoned", rows: 0 },
      ],
      { running: false, total: 3 },
    ],
    [
      "a finish without abandonment fails a running statement",
      [{ type: "start", runId: "r" }, started("r", 0, 1), { type: "finish", runId: "r", summary: summary() }],
      [{ index: 0, status: "failed", rows: 0 }],
      { running: false },
    ],
    [
      "a late statementFinished after the summary still applies",
      [
        { type: "start", runId: "r" },
        started("r", 0, 1),
        { type: "finish", runId: "r", summary: summary() },
        ev("r", "statementFinished", { index: 0, rowCount: 0, elapsedMs: 9 }),
      ],
      [{ index: 0, status: "done", rows: 0 }],
      { running: false },
    ],
    [
      "messages, results and failures of an earlier run change nothing",
      [
        { type: "start", runId: "old" },
        started("old", 0, 1),
        { type: "start", runId: "new" },
        started("old", 0, 1),
        ev("old", "rows", { index: 0, rows: rowsOf(1) }),
        { type: "finish", runId: "old", summary: summary() },
        { type: "fail", runId: "old", error: { kind: "busy", message: "x" } },
      ],
      [],
      { runId: "new", running: true, summary: null, hostError: null },
    ],
    [
      "an unknown event name is ignored",
      [{ type: "start", runId: "r" }, started("r", 0, 1), ev("r", "somethingNew", { index: 0 })],
      [{ index: 0, status: "running", rows: 0 }],
      {},
    ],
    [
      "a text of comments only ends with no statements",
      [{ type: "start", runId: "r" }, { type: "finish", runId: "r", summary: summary({ statements: 0, completed: 0 }) }],
      [],
      { running: false, total: 0 },
    ],
  ])("%s", (_name, actions, statements, fields) => {
    const state = fold(actions);
    expect(view(state)).toEqual(statements);
    expect(state).toMatchObject(fields);
  });

  it("keeps every row in arrival order over batches", () => {
    const state = fold([
      { type: "start", runId: "r" },
      started("r", 0, 1),
      ev("r", "columns", { index: 0, columns: ["n"] }),
      ev("r", "rows", { index: 0, rows: rowsOf(500) }),
      ev("r", "rows", { index: 0, rows: rowsOf(500, 500) }),
    ]);
    const rows = state.statements[0].rows;
    expect(rows.length).toBe(1000);
    expect(rows.toArray().map((r) => r[0])).toEqual(rowsOf(1000).map((r) => r[0]));
  });

  it("records a host failure and fails running statements", () => {
    const state = fold([{ type: "start", runId: "r" }, { type: "fail", runId: "r", error: { kind: "busy", message: "A statement is already running." } }]);
    expect(state).toMatchObject({ running: false, hostError: { kind: "busy", message: "A statement is already running." }, statements: [], summary: null });
  });

  it("stores notices, engine output and errors as sent, and only changes the named statement", () => {
    const before = fold([{ type: "start", runId: "r" }, started("r", 0, 2), started("r", 1, 2)]);
    const notice = { severity: "NOTICE", code: "00000", message: "m", detail: null };
    const error = { severity: "ERROR", code: "42P01", message: "no table", connectionLost: false };
    const after = fold(
      [
        ev("r", "notice", { index: 1, notice }),
        ev("r", "engineLog", { index: 1, lines: ["a", "b"] }),
        ev("r", "statementFailed", { index: 1, error, elapsedMs: 4 }),
      ],
      before,
    );
    expect(after.statements[0]).toBe(before.statements[0]);
    expect(after.statements[1]).toMatchObject({ status: "failed", notices: [notice], engineLog: ["a", "b"], error, elapsedMs: 4 });
  });

  it("leaves an earlier state's rows untouched when a reducer runs twice on it", () => {
    const base = fold([{ type: "start", runId: "r" }, started("r", 0, 1), ev("r", "rows", { index: 0, rows: rowsOf(3) })]);
    const batch = ev("r", "rows", { index: 0, rows: rowsOf(2, 3) });
    const once = runReducer(base, batch);
    const twice = runReducer(base, batch);
    const other = runReducer(base, ev("r", "rows", { index: 0, rows: [["x"]] }));
    expect(base.statements[0].rows.length).toBe(3);
    expect(once.statements[0].rows.toArray()).toEqual(twice.statements[0].rows.toArray());
    expect(other.statements[0].rows.toArray().map((r) => r[0])).toEqual(["0", "1", "2", "x"]);
    expect(once.statements[0].rows.toArray().map((r) => r[0])).toEqual(["0", "1", "2", "3", "4"]);
  });
});

describe("assistant results and run ids", () => {
  it("wraps an assistant table as a finished run", () => {
    const state = agentRunState("agent-c1", "SELECT 1", ["n"], [["1"]], 12, ["status 404"]);
    expect(state).toMatchObject({ runId: "agent-c1", origin: "agent", running: false, total: 1, summary: null, hostError: null });
    expect(state.statements[0]).toMatchObject({
      index: 0,
      status: "done",
      rowCount: 1,
      elapsedMs: 12,
      notices: [{ severity: "NOTICE", code: "", message: "status 404", detail: "status 404" }],
    });
    expect(state.statements[0].rows).toBeInstanceOf(RowList);
  });

  it("makes ids of the form run-{base36 time}-{counter}", () => {
    const make = runIdMaker(() => 1700000000000);
    expect([make(), make()]).toEqual(["run-loyw3v28-1", "run-loyw3v28-2"]);
  });
});
