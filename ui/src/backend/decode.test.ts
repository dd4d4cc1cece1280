import { describe, expect, test } from "vitest";
import {
  agentEvent,
  array,
  bool,
  dictionary,
  DecodeError,
  nothing,
  nullable,
  num,
  oneOf,
  optional,
  queryEvent,
  record,
  rejection,
  str,
  turnSummary,
  type Decoder,
} from "./decode";

/** What the decoder makes of `value` at the path "v": the value read, or the error's text. */
function read(decoder: Decoder<unknown>, value: unknown): { value: unknown } | { error: string } {
  try {
    return { value: decoder(value, "v") };
  } catch (failure) {
    if (!(failure instanceof DecodeError)) throw failure;
    return { error: failure.message };
  }
}

const pair = record<{ a: string; b: number; c?: boolean }>({ a: str, b: num, c: optional(bool) });
const stop = { steps: 1, toolCalls: 0, stopped: false, usage: { inputTokens: null, outputTokens: null, cachedInputTokens: null } };

describe("decoders", () => {
  test.each<[string, Decoder<unknown>, unknown, { value: unknown } | { error: string }]>([
    ["a string", str, "", { value: "" }],
    ["a number is no string", str, 1, { error: "v: not a string" }],
    ["null is no string", str, null, { error: "v: not a string" }],
    ["a number", num, -1.5, { value: -1.5 }],
    ["NaN is no number", num, NaN, { error: "v: not a number" }],
    ["infinity is no number", num, Infinity, { error: "v: not a number" }],
    ["a digit string is no number", num, "1", { error: "v: not a number" }],
    ["a boolean", bool, false, { value: false }],
    ["a string is no boolean", bool, "true", { error: "v: not a boolean" }],
    ["0 is no boolean", bool, 0, { error: "v: not a boolean" }],
    ["null", nothing, null, { value: null }],
    ["undefined is not null", nothing, undefined, { error: "v: not null" }],
    ["a nullable null", nullable(str), null, { value: null }],
    ["a nullable value is still checked", nullable(str), 2, { error: "v: not a string" }],
    ["an array", array(num), [1, 2], { value: [1, 2] }],
    ["an array names its bad item", array(num), [1, "x"], { error: "v[1]: not a number" }],
    ["an object is no array", array(num), { 0: 1 }, { error: "v: not an array" }],
    ["one of the values", oneOf("a", "b"), "b", { value: "b" }],
    ["none of the values", oneOf("a", "b"), "c", { error: "v: not one of a, b" }],
    ["a record", pair, { a: "x", b: 1 }, { value: { a: "x", b: 1 } }],
    ["a record with its optional member", pair, { a: "x", b: 1, c: true }, { value: { a: "x", b: 1, c: true } }],
    ["a missing member", pair, { a: "x" }, { error: "v.b: missing" }],
    ["an extra member", pair, { a: "x", b: 1, d: 2 }, { error: "v.d: unexpected member" }],
    ["a member of the wrong kind", pair, { a: "x", b: "1" }, { error: "v.b: not a number" }],
    ["an optional member of the wrong kind", pair, { a: "x", b: 1, c: "yes" }, { error: "v.c: not a boolean" }],
    ["null is no record", pair, null, { error: "v: not an object" }],
    ["an array is no record", pair, [], { error: "v: not an object" }],
    ["a dictionary", dictionary(num), { x: 1 }, { value: { x: 1 } }],
    ["a dictionary names its bad entry", dictionary(num), { x: "1" }, { error: "v.x: not a number" }],
    ["an array is no dictionary", dictionary(num), [1], { error: "v: not an object" }],
    ["a command's failure", rejection, { kind: "busy", message: "m" }, { value: { kind: "busy", message: "m" } }],
    ["the shell's own failure text", rejection, "gone", { value: "gone" }],
    ["a failure without its message", rejection, { kind: "busy" }, { error: "v.message: missing" }],
  ])("%s", (_name, decoder, value, outcome) => {
    expect(read(decoder, value)).toEqual(outcome);
  });

  test("a failure at the top names the value", () => {
    expect(() => str(1, "")).toThrow(new DecodeError("value: not a string"));
  });
});

describe("channel messages", () => {
  test.each<[string, unknown, { value: unknown } | { error: string }]>([
    ["an event", { event: "assistantText", data: { text: "hi" } }, { value: { event: "assistantText", data: { text: "hi" } } }],
    ["an event without its data", { event: "assistantText" }, { error: "v.data: not an object" }],
    ["data of the wrong shape", { event: "notice", data: { text: "hi" } }, { error: "v.data.text: unexpected member" }],
    ["an event of another kind", { event: "columns", data: {} }, { error: "v.event: unknown event columns" }],
    ["a name that is no string", { event: 3, data: {} }, { error: "v.event: not a string" }],
    ["a member besides event and data", { event: "assistantText", data: { text: "" }, id: 1 }, { error: "v.id: unexpected member" }],
    ["no object", "assistantText", { error: "v: not an object" }],
  ])("%s", (_name, value, outcome) => {
    expect(read(agentEvent, value)).toEqual(outcome);
  });

  test("query events and agent events are told apart", () => {
    expect(read(queryEvent, { event: "columns", data: { index: 0, columns: ["a"] } })).toEqual({ value: { event: "columns", data: { index: 0, columns: ["a"] } } });
    expect(read(queryEvent, { event: "assistantText", data: { text: "" } })).toEqual({ error: "v.event: unknown event assistantText" });
  });

  test.each<[string, unknown, { value: unknown } | { error: string }]>([
    ["a plain stop", { kind: "endTurn" }, { value: { kind: "endTurn" } }],
    ["a refusal with its detail", { kind: "refused", detail: "no" }, { value: { kind: "refused", detail: "no" } }],
    ["a stop that is no object", null, { error: "v.stop: not an object" }],
    ["a stop that is a list", ["other"], { error: "v.stop: not an object" }],
  ])("a turn's stop: %s", (_name, value, outcome) => {
    const outcomeOf = read(turnSummary, { ...stop, stop: value });
    expect("value" in outcomeOf ? { value: (outcomeOf.value as { stop: unknown }).stop } : outcomeOf).toEqual(outcome);
  });
});
