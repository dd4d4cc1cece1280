/// <reference types="vite/client" />
// The wire contract from the interface's side: the fixture files beside this test are written by
// the backend's encoders (its ctest WireContract checks that they are current); each must read
// through the interface's own decoder, and every command the client calls must be in the backend's
// command table.
import { describe, expect, it } from "vitest";

import type { ShellBridge } from "../bridge";
import { createBackendClient, ENGINE_STATUS_EVENT } from "../client";
import * as decode from "../decode";
import { fixture, fixtures, readers, replies } from "./readers";

/** Every command the client sends, found by calling each of its methods on a recording bridge. */
async function commandsTheClientCalls(): Promise<Set<string>> {
  const called = new Set<string>();
  const bridge: ShellBridge = {
    invoke: async (command) => {
      called.add(command);
      return undefined as never;
    },
    createChannel: () => ({ onmessage: () => {}, toJSON: () => ({ __channel: 0 }) }) as never,
    listen: async () => () => {},
    appVersion: async () => "",
    closeWindow: async () => {},
  };
  const visit = async (node: unknown): Promise<void> => {
    for (const member of Object.values(node as Record<string, unknown>)) {
      if (typeof member === "function") await member("x", "x", "x", "x");
      else if (typeof member === "object" && member !== null) await visit(member);
    }
  };
  await visit(createBackendClient(bridge));
  return called;
}

describe("wire contract", () => {
  it.each(Object.keys(readers))("%s reads through the interface's decoder", (name) => {
    expect(() => readers[name](fixture(name), name)).not.toThrow();
  });

  it("has a reader for every fixture", () => {
    const names = Object.keys(fixtures).map((path) => path.replace(/^\.\/(.*)\.json$/, "$1"));
    const lists = ["commands", "broadcasts"];
    expect(names.filter((name) => !lists.includes(name) && !(name in readers))).toEqual([]);
  });

  it("reads the reply of every command of the backend's table", () => {
    const table = decode.array(decode.str)(fixture("commands"), "commands");
    expect(Object.keys(replies).sort()).toEqual([...table].sort());
  });

  it("calls only commands of the backend's table", async () => {
    const table = decode.array(decode.str)(fixture("commands"), "commands");
    const called = [...(await commandsTheClientCalls())];
    expect(called.length).toBeGreaterThan(20);
    expect(called.filter((command) => !table.includes(command))).toEqual([]);
  });

  it("listens to the events the backend broadcasts under their names", () => {
    expect(fixture("broadcasts")).toEqual({ engineStatus: ENGINE_STATUS_EVENT });
  });

  it("rejects a renamed, missing or extra member", () => {
    const status = { ...(fixture("engine_status") as Record<string, unknown>) };
    expect(() => decode.engineStatus(status, "s")).not.toThrow();
    const { logTail, ...renamed } = status;
    expect(() => decode.engineStatus({ ...renamed, log_tail: logTail }, "s")).toThrow(decode.DecodeError);
    expect(() => decode.engineStatus({ ...status, state: "paused" }, "s")).toThrow("s.state");
  });

  it("refuses members and event names that every object has through its prototype", () => {
    const status = fixture("engine_status") as Record<string, unknown>;
    expect(() => decode.engineStatus({ ...status, constructor: 1 }, "s")).toThrow("s.constructor");
    expect(() => decode.engineStatus(JSON.parse(`{"__proto__":1,${JSON.stringify(status).slice(1)}`), "s")).toThrow("s.__proto__");
    expect(() => decode.queryEvent({ event: "constructor", data: {} }, "e")).toThrow("e.event");
    expect(() => decode.agentEvent({ event: "isPrototypeOf", data: {} }, "e")).toThrow("e.event");
  });

  it("reads a turn's stop with a detail for refused and other alone", () => {
    const summary = fixture("agent_send") as Record<string, unknown>;
    expect(decode.turnSummary(fixture("agent_send.refused"), "t").stop).toEqual({
      kind: "refused",
      detail: "The model declined to answer.",
    });
    expect(() => decode.turnSummary({ ...summary, stop: { kind: "endTurn", detail: null } }, "t")).toThrow("t.stop.detail");
    expect(() => decode.turnSummary({ ...summary, stop: { kind: "other" } }, "t")).toThrow("t.stop.detail");
    expect(() => decode.turnSummary({ ...summary, stop: { kind: "paused" } }, "t")).toThrow("t.stop.kind");
  });
});
