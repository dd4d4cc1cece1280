import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { BackendProvider } from "../backend";
import { FakeBackend } from "../backend/fakeClient";
import { RowList } from "../run/rowList";
import { agentRunState, initialRunState, newStatementResult, type RunState, type StatementResult } from "../run/runState";
import { ResultsPanel } from "./ResultsPanel";

// jsdom lays nothing out; give elements a size so the virtualizer renders rows.
const sizes = { clientHeight: 400, clientWidth: 800, offsetHeight: 400, offsetWidth: 800 };
const saved: Partial<Record<keyof typeof sizes, PropertyDescriptor | undefined>> = {};
beforeAll(() => {
  for (const key of Object.keys(sizes) as (keyof typeof sizes)[]) {
    saved[key] = Object.getOwnPropertyDescriptor(HTMLElement.prototype, key);
    Object.defineProperty(HTMLElement.prototype, key, { configurable: true, get: () => sizes[key] });
  }
});
afterAll(() => {
  for (const [key, descriptor] of Object.entries(saved)) if (descriptor) Object.defineProperty(HTMLElement.prototype, key, descriptor);
});

const statement = (index: number, sql: string, over: Partial<StatementResult> = {}): StatementResult => ({
  ...newStatementResult(index, sql),
  status: "done",
  ...over,
});
const runOf = (statements: StatementResult[], over: Partial<RunState> = {}): RunState => ({
  ...initialRunState,
  runId: "run-1",
  total: statements.length,
  statements,
  summary: { statements: statements.length, completed: statements.length, failed: false, abandoned: false, elapsedMs: 1 },
  ...over,
});

function show(run: RunState, fake = new FakeBackend(), onStopWaiting = () => undefined) {
  const view = render(
    <BackendProvider client={fake.client}>
      <ResultsPanel run={run} onStopWaiting={onStopWaiting} />
    </BackendProvider>,
  );
  return {
    fake,
    rerender: (next: RunState) =>
      view.rerender(
        <BackendProvider client={fake.client}>
          <ResultsPanel run={next} onStopWaiting={onStopWaiting} />
        </BackendProvider>,
      ),
  };
}

const gridColumn = (n: number) =>
  screen.getAllByRole("row").slice(1).map((row) => within(row).getAllByRole("gridcell")[n]?.textContent);

describe("results panel", () => {
  const three = runOf([
    statement(0, "SELECT a FROM t", { columns: ["a"], rows: RowList.from([["10"], ["9"], ["abc"]]), rowCount: 3, elapsedMs: 5 }),
    statement(1, "UPDATE t SET a = 1", { elapsedMs: 12 }),
    statement(2, "SELECT b,\n  c FROM t", { columns: ["b", "c"], rows: RowList.from([["x", null]]), rowCount: 1, elapsedMs: 2310 }),
  ]);

  it("lists only result sets and shows the last by default", () => {
    show(three);
    const options = within(screen.getByRole("combobox", { name: "Result set" })).getAllByRole("option");
    expect(options.map((o) => o.textContent)).toEqual(["1: SELECT a FROM t", "3: SELECT b, c FROM t"]);
    expect(screen.getByRole("columnheader", { name: "b" })).toBeTruthy();
    expect(screen.getByText("1 row, 2.31 s")).toBeTruthy();
    fireEvent.click(screen.getByRole("tab", { name: "Messages" }));
    expect(screen.getByText("Done in 12 ms")).toBeTruthy();
  });

  it("sorts on header clicks, keeps the sort with its statement, and exports the shown order", async () => {
    const { fake } = show(three);
    fake.handle("save_text_file", () => "/home/u/out.csv");
    fireEvent.change(screen.getByRole("combobox", { name: "Result set" }), { target: { value: "0" } });
    const header = screen.getByRole("button", { name: "a" });
    fireEvent.click(header);
    expect(gridColumn(0)).toEqual(["9", "10", "abc"]);
    fireEvent.click(header);
    expect(gridColumn(0)).toEqual(["abc", "10", "9"]);
    expect(screen.getByRole("columnheader", { name: "a" }).getAttribute("aria-sort")).toBe("descending");

    fireEvent.click(screen.getByRole("button", { name: "Export or copy the result" }));
    await act(async () => fireEvent.click(screen.getByRole("menuitem", { name: "Export as CSV..." })));
    const call = fake.callsOf("save_text_file")[0].args;
    expect(call).toMatchObject({ kind: "csv", contents: "a\r\nabc\r\n10\r\n9\r\n" });
    expect(call.suggestedName).toMatch(/^vorlane-result-\d{8}-\d{6}\.csv$/);
    expect(screen.getByRole("status").textContent).toBe("Saved /home/u/out.csv");

    fireEvent.click(header);
    expect(gridColumn(0)).toEqual(["10", "9", "abc"]);
  });

  it.each([
    ["cancelled", (fake: FakeBackend) => fake.reply("save_text_file", null), null],
    [
      "failed",
      (fake: FakeBackend) => fake.fail("save_text_file", { kind: "internal", message: "The save dialog closed unexpectedly." }),
      "The save dialog closed unexpectedly.",
    ],
  ])("a %s JSON export", async (_name, script, message) => {
    const fake = new FakeBackend();
    script(fake);
    show(three, fake);
    fireEvent.click(screen.getByRole("button", { name: "Export or copy the result" }));
    await act(async () => fireEvent.click(screen.getByRole("menuitem", { name: "Export as JSON..." })));
    expect(fake.callsOf("save_text_file")[0].args.kind).toBe("json");
    expect(screen.queryByRole("status")?.textContent ?? null).toBe(message);
  });

  it("copies a Markdown table and says how many rows", async () => {
    const { fake } = show(three);
    fireEvent.click(screen.getByRole("button", { name: "Export or copy the result" }));
    await act(async () => fireEvent.click(screen.getByRole("menuitem", { name: "Copy as Markdown table" })));
    expect(fake.callsOf("clipboard_write_text")[0].args.text).toBe("| b | c |\n| --- | --- |\n| x |  |\n");
    expect(screen.getByRole("status").textContent).toBe("Copied 1 row as a Markdown table");
  });

  it("opens the cell viewer on a double click and shows NULL cells as such", () => {
    show(three);
    fireEvent.doubleClick(screen.getByRole("gridcell", { name: "NULL" }));
    expect(screen.getByText("The engine sent a NULL for this cell.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Copy value" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("button", { name: "Hide cell viewer" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Close cell viewer" }));
    expect(screen.getByRole("button", { name: "Show cell viewer" })).toBeTruthy();
  });

  it("Ctrl+C copies the selected cell as Copy value does, the sorted row's cell, and leaves a text selection to the page", async () => {
    const json = runOf([statement(0, "SELECT j", { columns: ["j", "n"], rows: RowList.from([['{"b":1}', "2"], ["x", null]]), rowCount: 2 })]);
    const { fake } = show(json);
    const grid = screen.getByRole("grid");
    const copied = () => fake.callsOf("clipboard_write_text").map((c) => c.args.text);
    fireEvent.click(screen.getByRole("gridcell", { name: '{"b":1}' }));
    await act(async () => fireEvent.keyDown(grid, { key: "c", ctrlKey: true }));
    // Sorted descending, the first row shown is the second received.
    fireEvent.click(screen.getByRole("button", { name: "j" }));
    fireEvent.click(screen.getByRole("button", { name: "j" }));
    fireEvent.click(screen.getAllByRole("gridcell")[0]);
    await act(async () => fireEvent.keyDown(grid, { key: "C", ctrlKey: true }));
    expect(copied()).toEqual(['{\n  "b": 1\n}', "x"]);
    // A NULL cell has nothing to copy; the clipboard keeps what it held.
    fireEvent.click(screen.getByRole("gridcell", { name: "NULL" }));
    const keptClipboard = fireEvent.keyDown(grid, { key: "c", ctrlKey: true });
    expect(keptClipboard).toBe(false);
    // Text the user selected inside the grid is copied by the page itself.
    window.getSelection()!.selectAllChildren(screen.getByRole("gridcell", { name: "x" }));
    expect(fireEvent.keyDown(grid, { key: "c", ctrlKey: true })).toBe(true);
    window.getSelection()!.removeAllRanges();
    expect(copied()).toHaveLength(2);
  });

  it("shows a failed first statement's error in the list and counts it", () => {
    const error = { severity: "ERROR", code: "42P01", message: " no such table \n", connectionLost: false };
    show(runOf([statement(0, "SELECT * FROM x", { status: "failed", error, elapsedMs: 3 })], { total: 2 }));
    expect(screen.getByText("no such table")).toBeTruthy();
    expect(screen.getByText("ERROR 42P01")).toBeTruthy();
    expect(screen.getByRole("tab", { name: /Messages/ }).textContent).toBe("Messages1");
    expect(screen.getByText("Failed")).toBeTruthy();
  });

  it.each([
    ["idle", initialRunState, "Run a statement to see its result here.", "Nothing to report yet."],
    ["comments only", runOf([]), "Run a statement to see its result here.", "Nothing to report yet."],
  ])("reads plainly when there is nothing: %s", (_name, run, results, messages) => {
    show(run);
    expect(screen.getByText(results)).toBeTruthy();
    fireEvent.click(screen.getByRole("tab", { name: "Messages" }));
    expect(screen.getByText(messages)).toBeTruthy();
  });

  it("while running shows progress and Stop waiting, no export, and resets for a new run id", () => {
    const stop = vi.fn();
    const running = runOf([statement(0, "SELECT 1", { status: "done" }), statement(1, "SELECT sleep(9)", { status: "running", columns: ["s"] })], {
      running: true,
      total: 3,
      summary: null,
    });
    const { rerender } = show(running, new FakeBackend(), stop);
    expect(screen.getByText(/Statement 2 of 3,/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Stop waiting" }));
    expect(stop).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("button", { name: "Export or copy the result" })).toBeNull();
    fireEvent.click(screen.getByRole("tab", { name: "Messages" }));
    rerender({ ...running, runId: "run-2" });
    expect(screen.getByRole("tab", { name: "Results" }).getAttribute("aria-selected")).toBe("true");
  });

  it("marks a stopped run and an assistant's result", () => {
    const { rerender } = show(
      runOf([statement(0, "SELECT 1"), statement(1, "SELECT 2", { status: "abandoned" })], {
        total: 3,
        summary: { statements: 3, completed: 1, failed: false, abandoned: true, elapsedMs: 1 },
      }),
    );
    expect(screen.getAllByText("Stopped waiting").length).toBeGreaterThan(0);
    expect(screen.getByText(/^You stopped waiting\./)).toBeTruthy();
    rerender(agentRunState("agent-c1", "SELECT 1", ["n"], [["1"]], 12, []));
    expect(screen.getByText("Assistant").getAttribute("title")).toBe("This result came from a statement the assistant ran");
    expect(screen.queryByRole("button", { name: "Stop waiting" })).toBeNull();
  });

  it("shows the no-rows banner with the notice and links to the details", () => {
    const notice = { severity: "NOTICE", code: "", message: "m", detail: "404 Not Found\nmore" };
    show(runOf([statement(0, "SELECT * FROM gh", { columns: ["a"], notices: [notice] })]));
    expect(screen.getByText("404 Not Found")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Details" }));
    expect(screen.getByRole("tab", { name: /Messages/ }).getAttribute("aria-selected")).toBe("true");
  });

  it("collapses a notice of 9 lines to 8 and can show all", () => {
    const detail = Array.from({ length: 9 }, (_, i) => `line ${i + 1}`).join("\n");
    show(runOf([statement(0, "SELECT 1", { notices: [{ severity: "WARNING", code: "01000", message: "m", detail }] })]));
    fireEvent.click(screen.getByRole("tab", { name: /Messages/ }));
    expect(screen.getByText("WARNING 01000")).toBeTruthy();
    expect(screen.queryByText(/line 9/)).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Show all (9 lines)" }));
    expect(screen.getByText(/line 9/)).toBeTruthy();
    expect(screen.getByRole("button", { name: "Show less" })).toBeTruthy();
  });
});
