import { describe, expect, it } from "vitest";
import { RowList } from "../run/rowList";
import { initialRunState, newStatementResult, type RunState, type StatementResult } from "../run/runState";
import {
  collapsedText,
  countMessages,
  defaultStatement,
  errorCodeLine,
  noRowsWithNotices,
  progressText,
  resultSetOptions,
  shownStatement,
  statementStatusText,
} from "./panelLogic";

const notice = { severity: "NOTICE", code: "", message: "m", detail: "d" };
const statement = (index: number, over: Partial<StatementResult> = {}): StatementResult => ({
  ...newStatementResult(index, `SELECT   ${index}\n FROM t`),
  ...over,
});
const runOf = (statements: StatementResult[], over: Partial<RunState> = {}): RunState => ({
  ...initialRunState,
  runId: "r",
  statements,
  total: statements.length,
  ...over,
});

describe("results panel logic", () => {
  const selectUpdateSelect = runOf([
    statement(0, { status: "done", columns: ["a"], rowCount: 1, rows: RowList.from([["1"]]) }),
    statement(1, { status: "done", elapsedMs: 12 }),
    statement(2, { status: "done", columns: ["b"], rowCount: 0 }),
  ]);

  it("defaults to the last statement with a result set and lists only those", () => {
    expect(defaultStatement(selectUpdateSelect)?.index).toBe(2);
    expect(resultSetOptions(selectUpdateSelect).map((o) => o.label)).toEqual(["1: SELECT 0 FROM t", "3: SELECT 2 FROM t"]);
    expect(shownStatement(selectUpdateSelect, 0)?.index).toBe(0);
    expect(shownStatement(selectUpdateSelect, 7)?.index).toBe(2);
    expect(defaultStatement(runOf([statement(0, { status: "failed" })]))?.index).toBe(0);
    expect(defaultStatement(runOf([]))).toBeNull();
  });

  it.each<[string, Partial<StatementResult>, string]>([
    ["running", {}, "Running"],
    ["done without a result set", { status: "done", elapsedMs: 12 }, "Done in 12 ms"],
    ["done with rows", { status: "done", columns: ["a"], rowCount: 1234, elapsedMs: 2310 }, "1,234 rows in 2.31 s"],
    ["done, count from the rows", { status: "done", columns: ["a"], rows: RowList.from([["x"]]) }, "1 row"],
    ["failed", { status: "failed", elapsedMs: 5 }, "Failed in 5 ms"],
    ["abandoned", { status: "abandoned", elapsedMs: 5 }, "Stopped waiting"],
  ])("status text: %s", (_name, over, text) => expect(statementStatusText(statement(0, over))).toBe(text));

  it("counts the host error, statement errors and notices, not engine output", () => {
    const error = { severity: "ERROR", code: "1", message: "x", connectionLost: false };
    const run = runOf([statement(0, { error, notices: [notice, notice], engineLog: ["l"] })], {
      hostError: { kind: "busy", message: "b" },
    });
    expect(countMessages(run)).toBe(4);
    expect(countMessages(runOf([]))).toBe(0);
  });

  it("flags a done statement with no rows and a notice", () => {
    expect(noRowsWithNotices(statement(0, { status: "done", columns: ["a"], notices: [notice] }))).toBe(true);
    expect(noRowsWithNotices(statement(0, { status: "running", notices: [notice] }))).toBe(false);
    expect(noRowsWithNotices(statement(0, { status: "done", rows: RowList.from([["1"]]), notices: [notice] }))).toBe(false);
  });

  it("tells progress only for runs of several statements", () => {
    expect(progressText(runOf([statement(0)], { total: 1 }))).toBe("");
    expect(progressText(runOf([statement(0), statement(1)], { total: 3 }))).toBe("Statement 2 of 3, ");
  });

  it.each([
    ["9 short lines", Array.from({ length: 9 }, (_, i) => `l${i}`).join("\n"), { lines: 9, text: "l0\nl1\nl2\nl3\nl4\nl5\nl6\nl7\n..." }],
    ["8 short lines", Array.from({ length: 8 }, (_, i) => `l${i}`).join("\n"), null],
    ["one long line", "x".repeat(1201), { lines: 1, text: "x".repeat(1200) + "\n..." }],
  ])("collapses long texts: %s", (_name, text, expected) => expect(collapsedText(text)).toEqual(expected));

  it.each([
    ["ERROR", "42P01", "ERROR 42P01"],
    ["ERROR", null, "ERROR"],
    ["ERROR", "", ""],
    [null, null, ""],
    [null, "X1", "X1"],
  ])("error detail line for %j %j", (severity, code, line) => expect(errorCodeLine(severity, code)).toBe(line));
});
