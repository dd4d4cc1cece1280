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
