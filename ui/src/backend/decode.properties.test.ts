// Properties of the wire decoders: on any JSON they either give back exactly what they read or
// throw a DecodeError, so a reply or event that passes is the shape the interface's types promise,
// nothing added, left out or changed. Starting points are the wire samples the backend writes.
import fc from "fast-check";
import { describe, expect, test } from "vitest";
import { readers, fixture } from "./contract/readers";
import { DecodeError, agentEvent, queryEvent, type Decoder } from "./decode";

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

// Member names that objects already answer to through their prototype.
const INHERITED = ["constructor", "toString", "valueOf", "hasOwnProperty", "__proto__", "isPrototypeOf"];
const memberName = fc.oneof(fc.constantFrom(...INHERITED), fc.string({ maxLength: 8 }));

const samples = Object.keys(readers).map((name) => ({ name, decoder: readers[name], value: fixture(name) as Json }));

/** Every place in `value` that holds an object or an array, as paths of keys and indexes. */
function containers(value: Json, path: (string | number)[] = []): (string | number)[][] {
  if (value === null || typeof value !== "object") return [];
  const entries: [string | number, Json][] = Array.isArray(value) ? value.map((v, i) => [i, v]) : Object.entries(value);
  return [path, ...entries.flatMap(([key, child]) => containers(child, [...path, key]))];
}

type Edit = { kind: "remove" } | { kind: "add"; name: string; value: Json } | { kind: "replace"; value: Json };

const edit: fc.Arbitrary<Edit> = fc.oneof(
  fc.constant({ kind: "remove" } as const),
  fc.record({ kind: fc.constant("add" as const), name: memberName, value: fc.jsonValue({ maxDepth: 1 }) as fc.Arbitrary<Json> }),
  fc.record({
    kind: fc.constant("replace" as const),
    value: fc.oneof(fc.jsonValue({ maxDepth: 1 }) as fc.Arbitrary<Json>, memberName),
  }),
);

/** A copy of `value` with one edit at one of its containers, as JSON.parse would give it. */
function edited(value: Json, at: (string | number)[], change: Edit, pick: number): Json {
  const copy = JSON.parse(JSON.stringify(value)) as Json;
  let target = copy as Record<string, Json> | Json[];
  for (const key of at) target = (target as Record<string, Json>)[key] as Record<string, Json>;
  const keys = Object.keys(target);
  const key = keys.length > 0 ? keys[pick % keys.length] : undefined;
  if (change.kind === "add" && !Array.isArray(target)) {
    Object.defineProperty(target, change.name, { value: change.value, enumerable: true, writable: true, configurable: true });
  } else if (change.kind === "remove" && key !== undefined) {
    if (Array.isArray(target)) target.splice(Number(key), 1);
    else delete target[key];
  } else if (change.kind === "replace" && key !== undefined) {
    (target as Record<string, Json>)[key] = change.value;
  }
  return JSON.parse(JSON.stringify(copy)) as Json;
}

/** Decodes `value`: a DecodeError comes back as undefined, anything else thrown fails the test. */
function decoded(decoder: Decoder<unknown>, value: Json): { value: unknown } | undefined {
  try {
    return { value: decoder(value, "value") };
  } catch (error) {
    expect(error).toBeInstanceOf(DecodeError);
    return undefined;
  }
}

describe("the wire decoders", () => {
  test("read every sample as it is", () => {
    for (const { decoder, value } of samples) expect(decoded(decoder, value)?.value).toEqual(value);
  });

  test("take a changed sample exactly as it is, or refuse it with a DecodeError", () => {
    const changed = fc
      .constantFrom(...samples.filter((sample) => containers(sample.value).length > 0))
      .chain((sample) =>
        fc.tuple(fc.constant(sample), fc.constantFrom(...containers(sample.value)), edit, fc.nat()),
      );
    fc.assert(
      fc.property(changed, ([sample, at, change, pick]) => {
        const value = edited(sample.value, at, change, pick);
        const read = decoded(sample.decoder, value);
        if (read) expect(read.value, sample.name).toEqual(value);
      }),
      { numRuns: 3000 },
    );
  });

  test("take any JSON exactly as it is, or refuse it with a DecodeError", () => {
    fc.assert(
      fc.property(fc.constantFrom(...samples), fc.jsonValue() as fc.Arbitrary<Json>, (sample, value) => {
        const read = decoded(sample.decoder, value);
        if (read) expect(read.value).toEqual(value);
      }),
      { numRuns: 1000 },
    );
  });

  test.each([
    ["query", queryEvent, ["statementStarted", "columns", "rows", "notice", "engineLog", "statementFinished", "statementFailed"]],
    ["agent", agentEvent, ["sessionStarted", "delegateStarted", "assistantText", "assistantDelta", "toolCallStarted", "approvalRequested", "toolCallFinished", "notice"]],
  ] as const)("every %s event read is one of its kinds, whatever its name", (_kind, decoder, names) => {
    fc.assert(
      fc.property(memberName, fc.jsonValue({ maxDepth: 2 }) as fc.Arbitrary<Json>, (event, data) => {
        const read = decoded(decoder as Decoder<unknown>, { event, data });
        if (read) expect(names).toContain(event);
      }),
      { numRuns: 500 },
    );
  });
});
