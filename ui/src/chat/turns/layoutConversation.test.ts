import { describe, expect, test } from "vitest";
import type { ChatState } from "../model/chatTypes";
import { approval, approvalRequest, ended, finished, fold, notice, sent, started, summary, table, text } from "../model/testEvents";
import { layoutConversation, type ConversationBlock, type StepsBlockData } from "./layoutConversation";
import { stepsLabel } from "./turnTexts";

/** A compact picture of the blocks: kind and key, steps with their own steps. */
function shape(blocks: ConversationBlock[]): string[] {
  return blocks.map((block) => {
    if (block.kind === "steps") return `steps[${block.steps.map((s) => `${s.kind}:${s.key}`).join(",")}]`;
    if (block.kind === "result") return `result:${block.item.key}`;
    return `${block.kind}:${block.key}`;
  });
}
const stepsOf = (state: ChatState) => layoutConversation(state).find((b): b is StepsBlockData => b.kind === "steps")!;
const rows = table(["n"], [["1"]]);
const usage = { inputTokens: 100, outputTokens: 20, cachedInputTokens: null };

describe("layoutConversation", () => {
  test.each([
    ["one text and no tool call: the message and the answer", [sent("q"), text("A"), ended()], ["item:item-0", "answer:item-1"]],
    [
      "a text, a call and a text: a note in the steps, the answer after them",
      [sent("q"), text("looking"), started("c", "server_info"), finished("c", { text: "v1" }), text("Done"), ended()],
      ["item:item-0", "steps[note:item-1,call:item-2]", "answer:item-3"],
    ],
    [
      "a call after the last text: the text is still the answer, placed after the steps",
      [sent("q"), text("Here it is"), started("c", "server_info"), finished("c"), ended()],
      ["item:item-0", "steps[call:item-2]", "answer:item-1"],
    ],
    [
      "items before the first message form a turn of their own",
      [notice("hello"), sent("q"), text("A"), ended()],
      ["item:item-0", "item:item-1", "answer:item-2"],
    ],
    [
      "a blank text is skipped",
      [sent("q"), text("   "), ended()],
      ["item:item-0"],
    ],
    [
      "a session and notices stay items in place",
      [sent("q"), { event: "sessionStarted", data: { mode: "safe", protocolVersion: "1", tools: 3 } }, text("A"), notice("n"), ended()],
      ["item:item-0", "item:item-1", "answer:item-2", "item:item-3"],
    ],
    [
      "a notice during the steps comes after them, before the cards leading into the answer",
      [sent("q"), started("c", "run_select_query", "SELECT 1"), finished("c", { table: rows }), notice("slow"), text("A"), ended()],
      ["item:item-0", "steps[call:item-1]", "item:item-2", "result:item-1", "answer:item-3"],
    ],
    [
      "with no answer yet, the cards follow the steps, before a notice written during them",
      [sent("q"), started("c", "run_select_query", "SELECT 1"), finished("c", { table: rows }), notice("slow")],
      ["item:item-0", "steps[call:item-1]", "result:item-1", "item:item-2"],
    ],
  ] as const)("%s", (_name, actions, expected) => {
    expect(shape(layoutConversation(fold([...actions])))).toEqual(expected);
  });

  test("while the turn runs, text before a running call is a note in the active steps block", () => {
    const state = fold([sent("q"), text("Let me look"), started("c", "run_select_query", "SELECT 1")]);
    const blocks = layoutConversation(state);
    expect(shape(blocks)).toEqual(["item:item-0", "steps[note:item-1,call:item-2]"]);
    const steps = stepsOf(state);
    expect(steps).toMatchObject({ active: true, calls: 1, waiting: false });
    expect(stepsLabel(steps)).toBe("Working: Run query");
    // Text that is the last thing written is the answer at once, even during the turn.
    const streaming = fold([finished("c", { table: rows }), text("Found one")], state);
    expect(shape(layoutConversation(streaming)).at(-1)).toBe("answer:item-3");
    expect(stepsLabel(stepsOf(streaming))).toBe("Working");
    expect(stepsLabel(stepsOf(fold([ended()], streaming)))).toBe("1 step");
  });

  test("an answer is finished once its turn has ended", () => {
    const answer = (state: ChatState) => layoutConversation(state).find((b) => b.kind === "answer");
    const writing = fold([sent("q"), text("```chart\n{")]);
    expect(answer(writing)).toMatchObject({ kind: "answer", finished: false });
    expect(answer(fold([ended()], writing))).toMatchObject({ kind: "answer", finished: true });
  });

  test("only the last turn is active, and only while busy", () => {
    const state = fold([sent("a"), started("c", "server_info"), finished("c"), ended(), sent("b"), started("d", "server_info")]);
    const steps = layoutConversation(state).filter((b): b is StepsBlockData => b.kind === "steps");
    expect(steps.map((s) => s.active)).toEqual([false, true]);
  });

  test("five calls of one step with rows give the last four result cards before the answer", () => {
    const calls = [1, 2, 3, 4, 5].flatMap((n) => [started(`c${n}`, "run_select_query", `SELECT ${n}`, { step: 2 }), finished(`c${n}`, { table: rows })]);
    const state = fold([sent("q"), started("c0", "run_select_query", "SELECT 0", { step: 1 }), finished("c0", { table: rows }), ...calls, text("Answer"), ended()]);
    expect(shape(layoutConversation(state)).slice(2)).toEqual(["result:item-3", "result:item-4", "result:item-5", "result:item-6", "answer:item-7"]);
    const charted = fold([sent("q"), ...calls, text("```chart\n{}\n```"), ended()]);
    expect(shape(layoutConversation(charted)).filter((s) => s.startsWith("result"))).toEqual([]);
    // An unfinished chart fence counts too.
    const writing = fold([sent("q"), ...calls, text("Here:\n```chart\n{")]);
    expect(shape(layoutConversation(writing)).filter((s) => s.startsWith("result"))).toEqual([]);
    // A fence of another kind leaves the cards in place.
    const withSql = fold([sent("q"), ...calls, text("To run it yourself:\n```sql\nSELECT 5\n```"), ended()]);
    expect(shape(layoutConversation(withSql)).filter((s) => s.startsWith("result"))).toHaveLength(4);
  });

  test("result cards need a statement, rows and success; a call without a step stands alone", () => {
    const state = fold([
      sent("q"),
      started("a", "list_providers", null, { step: 1 }),
      finished("a", { table: rows }),
      started("b", "run_select_query", "SELECT none", { step: 1 }),
      finished("b", { table: table(["n"], []) }),
      approval(approvalRequest("approval-1", "DELETE x", null)),
      text("Answer"),
      ended(),
    ]);
    expect(shape(layoutConversation(state)).filter((s) => s.startsWith("result"))).toEqual([]);
    const stepless = fold([sent("q"), started("a", "run_select_query", "SELECT 1"), finished("a", { table: rows }), ended()]);
    const lone = { ...stepless, items: stepless.items.map((i) => (i.kind === "tool" ? { ...i, step: null } : i)) };
    // No answer: the card goes right after the steps block.
    expect(shape(layoutConversation(lone))).toEqual(["item:item-0", "steps[call:item-1]", "result:item-1"]);
  });

  test("failed calls without an approval are hidden and not counted; a declined one stays", () => {
    const state = fold([
      sent("q"),
      started("a", "run_select_query", "SELECT broken"),
      finished("a", { isError: true, text: "syntax" }),
      started("b", "run_mutation_query", "DELETE x"),
      approval(approvalRequest("approval-1", "DELETE x")),
      { type: "answered", id: "approval-1", decision: "decline" },
      finished("b", { isError: true, text: "declined" }),
      started("c", "server_info"),
      ended(),
    ]);
    const steps = stepsOf(state);
    // The call cut off by the turn's end ("This did not finish.") is hidden too.
    expect(steps.steps.map((s) => s.key)).toEqual(["item-2"]);
    expect(stepsLabel(steps)).toBe("1 step");
  });

  test("a pending approval marks the block waiting; the running call is the last one running", () => {
    const state = fold([
      sent("q"),
      started("a", "run_mutation_query", "DELETE x"),
      approval(approvalRequest("approval-1", "DELETE x")),
      started("b", "list_providers"),
    ]);
    expect(stepsOf(state)).toMatchObject({ waiting: true, running: { callId: "b" } });
    expect(stepsOf(fold([{ type: "answered", id: "approval-1", decision: "accept" }], state)).waiting).toBe(false);
  });

  test("usage goes into the steps block, else before the cards and the answer, else at the end", () => {
    const withSteps = fold([sent("q"), started("c", "server_info"), finished("c"), text("A"), ended(summary({ usage }))]);
    expect(stepsOf(withSteps).usage).toEqual(usage);
    expect(shape(layoutConversation(withSteps))).not.toContain("usage:item-4");
    const plain = fold([sent("q"), text("A"), ended(summary({ usage }))]);
    expect(shape(layoutConversation(plain))).toEqual(["item:item-0", "usage:item-2", "answer:item-1"]);
    const silent = fold([sent("q"), ended(summary({ usage }))]);
    expect(shape(layoutConversation(silent))).toEqual(["item:item-0", "usage:item-1"]);
  });

  test("notes and answers carry the result sets so far, across turns; a held answer sees the later ones", () => {
    const state = fold([
      sent("q1"),
      started("a", "list_providers"),
      finished("a", { table: rows }),
      text("First"),
      ended(),
      sent("q2"),
      text("Second answer"),
      started("b", "run_select_query", "SELECT 2"),
      finished("b", { table: rows }),
      started("c", "run_select_query", "SELECT 3"),
      finished("c", { table: table([], []) }),
      ended(),
    ]);
    const answers = layoutConversation(state).filter((b) => b.kind === "answer");
    expect(answers.map((a) => a.kind === "answer" && a.tables.map((t) => t.callId))).toEqual([["a"], ["a", "b"]]);
  });

  test("the steps block's key follows its first step", () => {
    expect(stepsOf(fold([sent("q"), text("note"), started("c", "server_info")])).key).toBe("steps-item-1");
  });
});
