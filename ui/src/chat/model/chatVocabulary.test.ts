import { describe, expect, test } from "vitest";
import type { LibraryEntry } from "../../backend/types";
import { chatSuggestions } from "./chatSuggestions";
import { argumentSummary, chatTitle, pendingApprovals, scrollKey, toolLabel } from "./chatVocabulary";
import { approval, approvalRequest, delta, fold, sent, started } from "./testEvents";

describe("conversation texts", () => {
  test.each([
    ["run_select_query", "Run query"],
    ["pull_provider", "Install provider"],
    ["subagent", "Subagent"],
    ["something_new", "something_new"],
    ["constructor", "constructor"],
  ])("toolLabel(%s) is %s", (name, label) => expect(toolLabel(name)).toBe(label));

  test.each([
    [{ provider: "aws", service: "ec2", row_limit: 10 }, "provider: aws, service: ec2, row_limit: 10"],
    [{ sql: "SELECT 1", format: "json" }, "format: json"],
    [{ a: null, b: "", c: false, d: { e: [1] } }, 'c: false, d: {"e":[1]}'],
    [null, ""],
    ["text", ""],
    [[1, 2], ""],
  ])("argumentSummary(%j)", (args, expected) => expect(argumentSummary(args)).toBe(expected));

  test.each([
    ["  Which  providers\nare   installed?  ", 44, "Which providers are installed?"],
    ["x".repeat(44), 44, "x".repeat(44)],
    ["x".repeat(40) + "  \n yyyyyyyy", 44, `${"x".repeat(40)}...`],
    ["word ".repeat(10) + "end", 44, "word word word word word word word word w..."],
  ])("chatTitle(%j, %i)", (message, max, title) => expect(chatTitle(fold([sent(message)]), max)).toBe(title));

  test("a conversation without a message has no title; the header cuts at 80", () => {
    expect(chatTitle(fold([delta("m", "hi")]))).toBeNull();
    expect(chatTitle(fold([sent("y".repeat(100))]), 80)).toBe(`${"y".repeat(77)}...`);
  });

  test("the scroll key follows appended items and the last item's growing text", () => {
    const one = fold([sent("hello")]);
    expect(scrollKey(one)).toBe(100_005);
    const streaming = fold([delta("m", "abc")], one);
    const grown = fold([delta("m", "def")], streaming);
    expect([scrollKey(streaming), scrollKey(grown)]).toEqual([200_003, 200_006]);
    expect(scrollKey(fold([started("c", "server_info")], grown))).toBe(300_000 + "".length);
  });

  test("pendingApprovals lists the waiting requests in item order", () => {
    const r1 = approvalRequest("approval-1", "DELETE a");
    const r2 = approvalRequest("approval-2", "DELETE b");
    const state = fold([started("a", "run_mutation_query", "DELETE a"), started("b", "run_mutation_query", "DELETE b"), approval(r2), approval(r1)]);
    expect(pendingApprovals(state)).toEqual([r1, r2]);
    expect(pendingApprovals(fold([{ type: "answered", id: "approval-1", decision: "accept" }], state))).toEqual([r2]);
  });
});

function entry(id: string, fields: Partial<LibraryEntry> = {}): LibraryEntry {
  return {
    id,
    title: id,
    description: "",
    providers: ["aws"],
    services: [],
    tags: [],
    keywords: [],
    intentKeywords: [`list ${id}`],
    mutation: false,
    verb: "select",
    status: "stable",
    requiredParams: [],
    ...fields,
  };
}

const FIXED = ["Which providers are installed?", "What providers can I install from the registry?", "What can I query in the github provider?"];

describe("chatSuggestions", () => {
  test.each([
    ["no entries", [], ["aws"], FIXED],
    ["nothing installed", [entry("aws/a")], [], FIXED],
    ["an entry needing a provider that is missing", [entry("x/a", { providers: ["aws", "azure"] })], ["aws"], FIXED],
    ["a mutation, a preview, a blank first keyword, no providers", [
      entry("aws/m", { mutation: true }),
      entry("aws/p", { status: "preview" }),
      entry("aws/k", { intentKeywords: ["", "second"] }),
      entry("aws/n", { intentKeywords: [] }),
      entry("aws/o", { providers: [] }),
    ], ["aws"], FIXED],
    ["three eligible entries of one provider: the second pass fills the second place", [
      entry("aws/a"),
      entry("aws/b"),
      entry("aws/c"),
    ], ["aws"], ["Which providers are installed?", "List aws/a", "List aws/b"]],
    ["distinct first providers come first, fewest parameters first", [
      entry("aws/a", { requiredParams: ["region"] }),
      entry("aws/b"),
      entry("gh/c", { providers: ["github"], requiredParams: ["org"] }),
    ], ["aws", "github"], ["Which providers are installed?", "List aws/b", "List gh/c"]],
    ["one eligible entry", [entry("aws/a", { intentKeywords: ["éléments en cours"] })], new Set(["aws"]), ["Which providers are installed?", "Éléments en cours"]],
  ])("with %s", (_name, entries, installed, expected) => {
    expect(chatSuggestions(entries, installed)).toEqual(expected);
  });
});
