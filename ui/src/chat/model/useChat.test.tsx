import { act, waitFor } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { FakeBackend } from "../../backend/fakeClient";
import { fakeAgentConfig } from "../../backend/fakeData";
import { flushPromises, renderHookWithBackend } from "../../testing/renderWithBackend";
import type { ToolTable } from "./chatTypes";
import { finished, started, summary, table, text } from "./testEvents";
import { useChat } from "./useChat";

function setup(onTable: (t: ToolTable) => void = () => undefined, fake = new FakeBackend()) {
  return renderHookWithBackend(() => useChat(onTable), fake);
}

describe("useChat", () => {
  test("loads the configuration once; a failure leaves it null", async () => {
    const { result, fake } = setup();
    await waitFor(() => expect(result.current.config).toEqual(fakeAgentConfig()));
    expect(fake.callsOf("agent_config_get")).toHaveLength(1);
    const failing = new FakeBackend().fail("agent_config_get", { kind: "internal", message: "no" });
    const second = setup(undefined, failing);
    await flushPromises();
    expect(second.result.current.config).toBeNull();
  });

  test("a turn: the message trimmed, its events in order, a table reported, the end counted", async () => {
    const onTable = vi.fn();
    const fake = new FakeBackend();
    const results = table(["name"], [["aws"]]);
    fake.handle("agent_send", (_args, call) => {
      call.emit(started("c1", "run_select_query", "SELECT name FROM providers"));
      call.emit(finished("c1", { table: results, engineNotes: ["note"], elapsedMs: 9 }));
      call.emit(started("c2", "run_select_query", "SELECT 1"));
      call.emit(finished("c2", { isError: true, table: results }));
      call.emit(finished("c3", { table: results }));
      call.emit(text("Done."));
      return summary({ usage: { inputTokens: 5, outputTokens: 1, cachedInputTokens: null } });
    });
    const { result } = setup(onTable, fake);
    const sendBefore = result.current.send;
    act(() => result.current.send("  which providers?  "));
    await waitFor(() => expect(result.current.turnsEnded).toBe(1));
    expect(fake.callsOf("agent_send")[0].args.text).toBe("which providers?");
    expect(result.current.chat.busy).toBe(false);
    expect(result.current.chat.items.map((i) => i.kind)).toEqual(["user", "tool", "tool", "assistant", "usage"]);
    // Only the successful call with a table, with its tool and statement; an unseen start reports an empty tool.
    expect(onTable.mock.calls.map(([t]) => t)).toEqual([
      { callId: "c1", tool: "run_select_query", sql: "SELECT name FROM providers", table: results, engineNotes: ["note"], elapsedMs: 9 },
      { callId: "c3", tool: "", sql: null, table: results, engineNotes: [], elapsedMs: 5 },
    ]);
    expect(result.current.send).toBe(sendBefore);
  });

  test("blank text sends nothing; a rejected turn becomes an error notice and still counts", async () => {
    const fake = new FakeBackend().fail("agent_send", { kind: "agent", message: "Chat is not configured. Choose a backend in Settings." });
    const { result } = setup(undefined, fake);
    act(() => result.current.send("   "));
    expect(fake.callsOf("agent_send")).toHaveLength(0);
    act(() => result.current.send("hi"));
    await waitFor(() => expect(result.current.turnsEnded).toBe(1));
    expect(result.current.chat.items.at(-1)).toMatchObject({ kind: "notice", tone: "error", text: "Chat is not configured. Choose a backend in Settings." });
  });

  test("answer shows at once and is sent; stop, reset and their failures change nothing else", async () => {
    const fake = new FakeBackend();
    const turn = fake.hold("agent_send");
    fake.fail("agent_approve", "gone").fail("agent_stop", "gone").fail("agent_reset", "gone");
    const { result } = setup(undefined, fake);
    act(() => result.current.send("delete it"));
    act(() => {
      fake.emitOn("agent_send", started("c1", "run_mutation_query", "DELETE x"));
      fake.emitOn("agent_send", { event: "approvalRequested", data: { request: { id: "approval-1", message: "Approve?", tool: null, queryClass: null, sql: "DELETE x" } } });
    });
    act(() => result.current.answer("approval-1", "accept"));
    const tool = result.current.chat.items[1];
    expect(tool.kind === "tool" && tool.approval?.decision).toBe("accept");
    expect(fake.callsOf("agent_approve")[0].args).toEqual({ approvalId: "approval-1", decision: "accept" });
    act(() => result.current.stop());
    expect(fake.callsOf("agent_stop")).toHaveLength(1);
    expect(result.current.chat.busy).toBe(true);
    act(() => result.current.reset());
    expect(result.current.chat.items).toEqual([]);
    // The turn still running goes on in the cleared conversation.
    act(() => fake.emitOn("agent_send", text("late")));
    await act(async () => turn.resolve(summary({ stopped: true })));
    await waitFor(() => expect(result.current.turnsEnded).toBe(1));
    expect(result.current.chat.items.map((i) => i.key)).toEqual(["item-0", "item-1"]);
    expect(fake.callsOf("agent_reset")).toHaveLength(1);
  });

  test("the safety mode changes at once, then follows what the backend stored; a failure keeps it", async () => {
    const fake = new FakeBackend();
    const { result } = setup(undefined, fake);
    await waitFor(() => expect(result.current.config).not.toBeNull());
    fake.reply("agent_set_safety_mode", "read_only");
    act(() => result.current.setSafetyMode("full_access"));
    expect(result.current.config?.safetyMode).toBe("full_access");
    await waitFor(() => expect(result.current.config?.safetyMode).toBe("read_only"));
    fake.fail("agent_set_safety_mode", { kind: "settings", message: "Could not write" });
    act(() => result.current.setSafetyMode("delete_safe"));
    await flushPromises();
    expect(result.current.config?.safetyMode).toBe("delete_safe");
  });
});
