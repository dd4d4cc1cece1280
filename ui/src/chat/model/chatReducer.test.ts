import { describe, expect, test } from "vitest";
import { chatReducer } from "./chatReducer";
import { initialChatState, type ChatItem, type ToolItem } from "./chatTypes";
import { approval, approvalRequest, delta, ended, finished, fold, notice, sent, started, summary, table, text } from "./testEvents";

const tools = (items: readonly ChatItem[]) => items.filter((i): i is ToolItem => i.kind === "tool");
const kinds = (items: readonly ChatItem[]) => items.map((i) => i.kind);

describe("chatReducer", () => {
  test("sending appends the user's message with the next key and makes the conversation busy", () => {
    const state = fold([sent("hello")]);
    expect(state).toEqual({ items: [{ kind: "user", key: "item-0", text: "hello" }], busy: true, next: 1 });
    expect(fold([sent("again")], state).items[1].key).toBe("item-1");
  });

  test("the reducer never changes the state it is given and copies only what changes", () => {
    const before = fold([sent("q"), started("c1", "run_select_query", "SELECT 1"), text("note")]);
    const snapshot = structuredClone(before);
    const after = chatReducer(before, { type: "event", event: finished("c1", { text: "ok" }) });
    expect(before).toEqual(snapshot);
    expect(after.items[0]).toBe(before.items[0]);
    expect(after.items[2]).toBe(before.items[2]);
    expect(after.items[1]).not.toBe(before.items[1]);
    // A message that matches nothing returns the very same state.
    expect(chatReducer(after, { type: "event", event: finished("nope") })).toBe(after);
    expect(chatReducer(after, { type: "event", event: { event: "somethingNew", data: {} } as never })).toBe(after);
  });

  test("sessions of a model backend carry three fields; a delegated agent's carry its own", () => {
    const state = fold([
      { event: "sessionStarted", data: { mode: "safe", protocolVersion: "2025-06-18", tools: 15 } },
      { event: "delegateStarted", data: { mode: "read_only", agent: "GitHub Copilot CLI", version: "1.2", protocol: "ACP 1", model: null, tools: 15 } },
    ]);
    expect(state.items[0]).toEqual({ kind: "session", key: "item-0", mode: "safe", protocolVersion: "2025-06-18", tools: 15 });
    expect("agent" in state.items[0]).toBe(false);
    expect(state.items[1]).toEqual({
      kind: "session",
      key: "item-1",
      mode: "read_only",
      protocolVersion: "",
      tools: 15,
      agent: "GitHub Copilot CLI",
      agentVersion: "1.2",
      agentProtocol: "ACP 1",
      model: null,
    });
  });

  test("streamed pieces join the newest assistant item of their id, across turns", () => {
    const state = fold([sent("a"), delta("m1", "Hel"), delta("m1", "lo"), delta("m2", "Other"), ended(), sent("b"), delta("m1", "!")]);
    const assistants = state.items.filter((i) => i.kind === "assistant");
    expect(assistants).toEqual([
      { kind: "assistant", key: "item-1", text: "Hello!", messageId: "m1" },
      { kind: "assistant", key: "item-2", text: "Other", messageId: "m2" },
    ]);
    expect(fold([text("whole")]).items[0]).toEqual({ kind: "assistant", key: "item-0", text: "whole" });
  });

  test("a started call is running with no result; a subagent's call names its agent", () => {
    const [item] = fold([started("c1", "list_services", null, { step: 3, agent: "aws-scout", arguments: { provider: "aws" } })]).items;
    expect(item).toEqual({
      kind: "tool",
      key: "item-0",
      callId: "c1",
      tool: "list_services",
      agent: "aws-scout",
      step: 3,
      sql: null,
      arguments: { provider: "aws" },
      status: "running",
      text: "",
      table: null,
      engineNotes: [],
      elapsedMs: null,
      approval: null,
    });
    expect(tools(fold([started("c2", "server_info")]).items)[0].agent).toBeNull();
  });

  test.each([
    ["two running calls with the statement: the first", [started("a", "run_mutation_query", "DELETE x"), started("b", "run_mutation_query", "DELETE x")], approvalRequest("approval-1", "DELETE x"), "a"],
    ["a statement that matches no call: the last running call", [started("a", "run_mutation_query", "DELETE x"), started("b", "run_select_query", "SELECT 1")], approvalRequest("approval-1", "DELETE y"), "b"],
    ["a request without sql: the last running call", [started("a", "run_mutation_query", "DELETE x"), started("b", "run_mutation_query", "DELETE y")], approvalRequest("approval-1", null), "b"],
    ["the statement matches but the tool differs: the last", [started("a", "run_select_query", "DELETE x"), started("b", "run_lifecycle_operation", "EXEC z")], approvalRequest("approval-1", "DELETE x", "run_mutation_query"), "b"],
    ["a request naming no tool matches by statement alone", [started("a", "run_select_query", "DELETE x"), started("b", "run_lifecycle_operation", "EXEC z")], approvalRequest("approval-1", "DELETE x", null), "a"],
    ["finished calls and calls with an approval are passed over", [started("a", "run_mutation_query", "DELETE x"), finished("a"), started("b", "run_mutation_query", "DELETE x")], approvalRequest("approval-1", "DELETE x"), "b"],
  ])("an approval attaches to %s", (_name, before, request, target) => {
    const state = fold([...before, approval(request)]);
    const withApproval = tools(state.items).filter((t) => t.approval !== null);
    expect(withApproval.map((t) => t.callId)).toEqual([target]);
    expect(withApproval[0].approval).toEqual({ request, decision: "pending" });
  });

  test("an approval without a running call becomes an item of its own", () => {
    const request = approvalRequest("approval-3", "DELETE FROM t", null);
    const [item] = tools(fold([approval(request)]).items);
    expect(item).toMatchObject({ callId: "approval-3", tool: "approval", step: null, sql: "DELETE FROM t", arguments: {}, status: "running", approval: { request, decision: "pending" } });
    expect(tools(fold([approval(approvalRequest("approval-4", null, "run_mutation_query"))]).items)[0].tool).toBe("run_mutation_query");
  });

  test("a finished call takes its result; a pending approval on it is dismissed, a decided one stays", () => {
    const results = table(["n"], [["1"]]);
    const state = fold([
      started("a", "run_mutation_query", "DELETE x"),
      approval(approvalRequest("approval-1", "DELETE x")),
      started("b", "run_mutation_query", "DELETE y"),
      approval(approvalRequest("approval-2", "DELETE y")),
      { type: "answered", id: "approval-2", decision: "accept" },
      finished("a", { isError: true, text: "declined by nobody" }),
      finished("b", { text: "done", table: results, engineNotes: ["HTTP 429"], elapsedMs: 12 }),
    ]);
    const [a, b] = tools(state.items);
    expect(a).toMatchObject({ status: "error", text: "declined by nobody", approval: { decision: "cancel" } });
    expect(b).toMatchObject({ status: "done", text: "done", table: results, engineNotes: ["HTTP 429"], elapsedMs: 12, approval: { decision: "accept" } });
  });

  test("of two calls running at once, each takes only its own result", () => {
    const rows = table(["n"], [["2"]]);
    const one = fold([started("a", "run_select_query", "SELECT 1"), started("b", "run_select_query", "SELECT 2"), finished("b", { text: "2", table: rows, elapsedMs: 7 })]);
    const [a, b] = tools(one.items);
    expect(a).toMatchObject({ status: "running", text: "", table: null, elapsedMs: null });
    expect(b).toMatchObject({ status: "done", text: "2", table: rows, elapsedMs: 7 });
    const both = tools(fold([finished("a", { isError: true, text: "1", elapsedMs: 9 })], one).items);
    expect(both.map((t) => [t.status, t.text, t.elapsedMs])).toEqual([
      ["error", "1", 9],
      ["done", "2", 7],
    ]);
  });

  test("answering decides only pending approvals of that id", () => {
    const state = fold([
      started("a", "run_mutation_query", "DELETE x"),
      approval(approvalRequest("approval-1", "DELETE x")),
      { type: "answered", id: "approval-1", decision: "decline" },
      { type: "answered", id: "approval-1", decision: "accept" },
      { type: "answered", id: "approval-9", decision: "accept" },
    ]);
    expect(tools(state.items)[0].approval?.decision).toBe("decline");
  });

  test("notices of a turn are warnings", () => {
    expect(fold([notice("Stopped after 40 steps without a final answer. Ask again to continue.")]).items[0]).toEqual({
      kind: "notice",
      key: "item-0",
      text: "Stopped after 40 steps without a final answer. Ask again to continue.",
      tone: "warn",
    });
  });

  test.each([
    ["usage of both kinds and a normal end", summary({ usage: { inputTokens: 10, outputTokens: 2, cachedInputTokens: 0 } }), ["usage"], null],
    ["usage all null", summary(), [], null],
    ["only cached tokens", summary({ usage: { inputTokens: null, outputTokens: null, cachedInputTokens: 50 } }), [], null],
    ["stopped and refused: only the stop notice", summary({ stopped: true, stop: { kind: "refused", detail: "The model declined to answer." } }), ["notice"], "Stopped. A statement the engine had already started may still complete."],
    ["refused", summary({ stop: { kind: "refused", detail: "The reply was withheld by a content filter." } }), ["notice"], "The reply was withheld by a content filter."],
    ["cut off", summary({ usage: { inputTokens: null, outputTokens: 7, cachedInputTokens: null }, stop: { kind: "maxTokens" } }), ["usage", "notice"], "The reply was cut off by the output limit. Ask it to continue."],
    ["tool use and other add nothing", summary({ stop: { kind: "toolUse" } }), [], null],
  ])("the end of a turn with %s", (_name, s, added, noticeText) => {
    const state = fold([sent("q"), ended(s)]);
    expect(state.busy).toBe(false);
    expect(kinds(state.items.slice(1))).toEqual(added);
    const last = state.items.at(-1);
    if (noticeText !== null) expect(last).toEqual({ kind: "notice", key: `item-${added.length}`, text: noticeText, tone: "warn" });
  });

  test("a turn that ends or fails while calls run settles them and dismisses their approvals", () => {
    const running = [sent("q"), started("a", "run_mutation_query", "DELETE x"), approval(approvalRequest("approval-1", "DELETE x"))];
    for (const end of [ended(), { type: "failed" as const, error: { kind: "agent", message: "No engine session." } }]) {
      const state = fold([...running, end]);
      expect(state.busy).toBe(false);
      expect(tools(state.items)[0]).toMatchObject({ status: "error", text: "This did not finish.", approval: { decision: "cancel" } });
    }
    const failed = fold([...running, { type: "failed", error: { kind: "agent", message: "No engine session." } }]);
    expect(failed.items.at(-1)).toEqual({ kind: "notice", key: "item-2", text: "No engine session.", tone: "error" });
  });

  test("a reset returns the initial state; a turn still running goes on in the cleared conversation", () => {
    const state = fold([sent("q"), started("a", "run_select_query", "SELECT 1"), { type: "reset" }]);
    expect(state).toBe(initialChatState);
    const late = fold([finished("a", { table: table(["n"], [["1"]]) }), text("late answer"), ended()], state);
    // The finished call matches nothing any more; the later text and the end apply to the new conversation.
    expect(late.items).toEqual([{ kind: "assistant", key: "item-0", text: "late answer" }]);
    expect(late.busy).toBe(false);
  });
});
