import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { FakeBackend } from "../backend/fakeClient";
import { useStatementRunWith } from "./useStatementRun";

describe("useStatementRun", () => {
  it("streams messages into the state and resolves with the summary", async () => {
    const fake = new FakeBackend();
    fake.handle("query_run", (args, call) => {
      call.emit({ event: "statementStarted", data: { index: 0, total: 1, sql: args.sql } });
      call.emit({ event: "columns", data: { index: 0, columns: ["a"] } });
      call.emit({ event: "rows", data: { index: 0, rows: [["1"], [null]] } });
      call.emit({ event: "statementFinished", data: { index: 0, rowCount: 2, elapsedMs: 3 } });
      return { statements: 1, completed: 1, failed: false, abandoned: false, elapsedMs: 4 };
    });
    const { result } = renderHook(() => useStatementRunWith(fake.client, () => "run-1"));
    let summary: unknown;
    await act(async () => {
      summary = await result.current.run(" SELECT a ");
    });
    expect(summary).toMatchObject({ completed: 1 });
    expect(fake.calls.find((c) => c.command === "query_run")?.args).toMatchObject({ runId: "run-1", sql: " SELECT a " });
    expect(result.current.state.statements[0]).toMatchObject({ status: "done", rowCount: 2 });
    expect(result.current.state.statements[0].rows.length).toBe(2);
  });

  it("lets the last run's rows go once a new run is shown, and keeps the new run's", async () => {
    // Batches that can let go of their memory, as rows still in their message text can.
    const batch = (cell: string) => {
      let released = false;
      return { length: 1, at: (i: number) => (released || i !== 0 ? undefined : [cell]), release: () => (released = true) };
    };
    const fake = new FakeBackend();
    let finish = () => undefined as void;
    fake.handle("query_run", (args, call) => {
      call.emit({ event: "statementStarted", data: { index: 0, total: 1, sql: args.sql } });
      call.emit({ event: "rows", data: { index: 0, rows: batch(String(args.sql)) } });
      return new Promise((resolve) => {
        finish = () => {
          call.emit({ event: "statementFinished", data: { index: 0, rowCount: 1, elapsedMs: 1 } });
          resolve({ statements: 1, completed: 1, failed: false, abandoned: false, elapsedMs: 1 });
        };
      });
    });
    let id = 0;
    const { result } = renderHook(() => useStatementRunWith(fake.client, () => `run-${++id}`));
    // Each run's rows are shown before it finishes: its later states share their batches.
    const runShown = async (sql: string) => {
      let pending: Promise<unknown> = Promise.resolve();
      act(() => {
        pending = result.current.run(sql);
      });
      await waitFor(() => expect(result.current.state.statements[0]?.rows.length).toBe(1));
      await act(async () => {
        finish();
        await pending;
      });
      return result.current.state.statements[0].rows;
    };
    const first = await runShown("first");
    expect(first.at(0)).toEqual(["first"]);
    const second = await runShown("second");
    expect(first.at(0)).toBeUndefined();
    expect(second.at(0)).toEqual(["second"]);
  });

  it("resolves null and keeps the error when the run is refused", async () => {
    const fake = new FakeBackend();
    fake.fail("query_run", { kind: "busy", message: "A statement is already running." });
    const { result } = renderHook(() => useStatementRunWith(fake.client, () => "run-2"));
    let summary: unknown = "unset";
    await act(async () => {
      summary = await result.current.run("SELECT 1");
    });
    expect(summary).toBeNull();
    expect(result.current.state).toMatchObject({ running: false, hostError: { kind: "busy", message: "A statement is already running." } });
  });

  it("abandons only the pending run, and nothing once it has settled", async () => {
    const fake = new FakeBackend();
    let finish: (value: unknown) => void = () => undefined;
    fake.handle("query_run", () => new Promise((resolve) => (finish = resolve)));
    fake.reply("query_abandon", true);
    const { result } = renderHook(() => useStatementRunWith(fake.client, () => "run-3"));
    let pending: Promise<unknown> = Promise.resolve();
    act(() => {
      pending = result.current.run("SELECT sleep(10)");
    });
    await waitFor(() => expect(fake.calls.some((c) => c.command === "query_run")).toBe(true));
    result.current.stopWaiting();
    expect(fake.calls.filter((c) => c.command === "query_abandon").map((c) => c.args)).toEqual([{ runId: "run-3" }]);
    await act(async () => {
      finish({ statements: 1, completed: 0, failed: false, abandoned: true, elapsedMs: 1 });
      await pending;
    });
    result.current.stopWaiting();
    expect(fake.calls.filter((c) => c.command === "query_abandon")).toHaveLength(1);
  });
});

describe("two runs at once", () => {
  it("the newer run keeps its own messages and its Stop, whatever the older one still does", async () => {
    vi.useFakeTimers();
    try {
      const fake = new FakeBackend();
      const runs = new Map<string, { emit: (message: unknown) => void; finish: (value: unknown) => void }>();
      fake.handle("query_run", (args, call) => new Promise((resolve) => runs.set(args.runId as string, { emit: call.emit, finish: resolve })));
      fake.reply("query_abandon", true);
      const ids = ["older", "newer"];
      const { result } = renderHook(() => useStatementRunWith(fake.client, () => ids.shift()!));
      let older: Promise<unknown> = Promise.resolve();
      act(() => {
        older = result.current.run("SELECT 1");
      });
      act(() => {
        void result.current.run("SELECT 2");
      });
      await act(async () => {
        await vi.advanceTimersByTimeAsync(0);
      });
      expect([...runs.keys()]).toEqual(["older", "newer"]);
      const started = (sql: string) => ({ event: "statementStarted", data: { index: 0, total: 1, sql } });
      // A late message of the older run, then the newer run's own, gathered in one interval.
      act(() => {
        runs.get("older")!.emit(started("SELECT 1"));
        runs.get("newer")!.emit(started("SELECT 2"));
        runs.get("newer")!.emit({ event: "columns", data: { index: 0, columns: ["two"] } });
      });
      await act(async () => {
        await vi.advanceTimersByTimeAsync(50);
      });
      expect(result.current.state.runId).toBe("newer");
      expect(result.current.state.statements.map((st) => [st.sql, st.columns])).toEqual([["SELECT 2", ["two"]]]);

      // The older run settling leaves the newer one stoppable.
      await act(async () => {
        runs.get("older")!.finish({ statements: 1, completed: 1, failed: false, abandoned: false, elapsedMs: 1 });
        await older;
      });
      result.current.stopWaiting();
      expect(fake.calls.filter((c) => c.command === "query_abandon").map((c) => c.args)).toEqual([{ runId: "newer" }]);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("gathering channel messages", () => {
  it("applies messages that arrive apart within 50 ms, in order, and a late one after the end", async () => {
    vi.useFakeTimers();
    try {
      const fake = new FakeBackend();
      let emit: (message: unknown) => void = () => undefined;
      let finishRun: (value: unknown) => void = () => undefined;
      fake.handle("query_run", (_args, call) => {
        emit = call.emit;
        return new Promise((resolve) => (finishRun = resolve));
      });
      const { result } = renderHook(() => useStatementRunWith(fake.client, () => "run-9"));
      let pending: Promise<unknown> = Promise.resolve();
      act(() => {
        pending = result.current.run("SELECT 1");
      });
      await act(async () => {
        await vi.advanceTimersByTimeAsync(0);
      });
      act(() => {
        emit({ event: "statementStarted", data: { index: 0, total: 1, sql: "SELECT 1" } });
        emit({ event: "columns", data: { index: 0, columns: ["n"] } });
        emit({ event: "rows", data: { index: 0, rows: [["1"]] } });
      });
      expect(result.current.state.statements).toHaveLength(0);
      await act(async () => {
        await vi.advanceTimersByTimeAsync(50);
      });
      expect(result.current.state.statements[0]).toMatchObject({ status: "running", columns: ["n"] });
      expect(result.current.state.statements[0].rows.length).toBe(1);
      await act(async () => {
        emit({ event: "rows", data: { index: 0, rows: [["2"]] } });
        finishRun({ statements: 1, completed: 1, failed: false, abandoned: false, elapsedMs: 2 });
        await pending;
      });
      expect(result.current.state.statements[0].rows.length).toBe(2);
      act(() => emit({ event: "statementFinished", data: { index: 0, rowCount: 2, elapsedMs: 2 } }));
      await act(async () => {
        await vi.advanceTimersByTimeAsync(50);
      });
      expect(result.current.state.statements[0]).toMatchObject({ status: "done", rowCount: 2 });
    } finally {
      vi.useRealTimers();
    }
  });
});
