import type { Channel, ShellBridge } from "./bridge";
import { createBackendClient } from "./client";
import { copyToClipboard } from "./clipboard";
import { FakeBackend } from "./fakeClient";

/** A bridge that records each invoke and answers null. */
function recordingBridge() {
  const invoked: { command: string; args: Record<string, unknown> }[] = [];
  const bridge: ShellBridge = {
    invoke: async (command, args = {}) => {
      invoked.push({ command, args: JSON.parse(JSON.stringify(args)) });
      return null as never;
    },
    createChannel: <T,>(onmessage: (message: T) => void): Channel<T> => ({
      id: 7,
      onmessage,
      toJSON: () => ({ __channel: 7 }),
    }),
    listen: async () => () => {},
    appVersion: async () => "0.1.0",
    closeWindow: async () => {},
  };
  return { invoked, client: createBackendClient(bridge) };
}

describe("BackendClient", () => {
  const noop = () => {};
  test.each<[string, (c: ReturnType<typeof recordingBridge>["client"]) => Promise<unknown>, string, Record<string, unknown>]>([
    ["engineStatus", (c) => c.engineStatus(), "engine_status", {}],
    ["engineRestart", (c) => c.engineRestart(), "engine_restart", {}],
    ["settingsSave", (c) => c.settingsSave({ enginePath: null, envFile: "/e", approot: null, safetyMode: "safe", inference: null }), "settings_save", { settings: { enginePath: null, envFile: "/e", approot: null, safetyMode: "safe", inference: null } }],
    ["runQuery", (c) => c.runQuery("r1", "select 1", noop), "query_run", { runId: "r1", sql: "select 1", onEvent: { __channel: 7 } }],
    ["abandonQuery", (c) => c.abandonQuery("r1"), "query_abandon", { runId: "r1" }],
    ["providerIcons", (c) => c.providerIcons(["aws"]), "provider_icons", { providers: ["aws"] }],
    ["agent.saveConfig with a null key", (c) => c.agent.saveConfig({ kind: "gemini", model: "", baseUrl: null, program: null, subagents: false }, null), "agent_config_save", { inference: { kind: "gemini", model: "", baseUrl: null, program: null, subagents: false }, apiKey: null }],
    ["agent.send", (c) => c.agent.send("hi", noop), "agent_send", { text: "hi", onEvent: { __channel: 7 } }],
    ["agent.approve", (c) => c.agent.approve("approval-1", "decline"), "agent_approve", { approvalId: "approval-1", decision: "decline" }],
    ["agent.delegateInfo(null) sends null", (c) => c.agent.delegateInfo(null), "agent_delegate_info", { program: null }],
    ["agent.setSafetyMode", (c) => c.agent.setSafetyMode("read_only"), "agent_set_safety_mode", { mode: "read_only" }],
    ["saveTextFile", (c) => c.saveTextFile("a.csv", "csv", "x"), "save_text_file", { suggestedName: "a.csv", kind: "csv", contents: "x" }],
    ["library.index(false) sends false", (c) => c.library.index(false), "library_index", { refresh: false }],
    ["library.document", (c) => c.library.document("aws/ec2/list"), "library_document", { id: "aws/ec2/list" }],
    ["openLink", (c) => c.openLink("queryLibrary"), "open_link", { link: "queryLibrary" }],
    ["activity", (c) => c.activity(1000), "activity_list", { limit: 1000 }],
    ["explorer.methodFields", (c) => c.explorer.methodFields("p", "s", "r", "m"), "explorer_method_fields", { provider: "p", service: "s", resource: "r", method: "m" }],
  ])("%s", async (_name, act, command, args) => {
    const { invoked, client } = recordingBridge();
    await act(client);
    expect(invoked).toEqual([{ command, args }]);
  });

  test("an undefined argument is left out of the object", async () => {
    const { invoked, client } = recordingBridge();
    await client.agent.delegateInfo(undefined as unknown as null);
    expect(invoked[0].args).toEqual({});
  });

  test("runQuery delivers every message sent before the reply, in order", async () => {
    const fake = new FakeBackend().handle("query_run", (args, call) => {
      call.emit({ event: "statementStarted", data: { index: 0, total: 1, sql: args.sql } });
      call.emit({ event: "columns", data: { index: 0, columns: ["a"] } });
      call.emit({ event: "rows", data: { index: 0, rows: [["1"]] } });
      return { statements: 1, completed: 1, failed: false, abandoned: false, elapsedMs: 1 };
    });
    const seen: string[] = [];
    const summary = await fake.client.runQuery("r", "select 1", (m) => seen.push(m.event));
    expect(seen).toEqual(["statementStarted", "columns", "rows"]);
    expect(summary.completed).toBe(1);
  });

  test("onEngineStatus passes the payload alone and stops after unsubscribe", async () => {
    const fake = new FakeBackend();
    const seen: string[] = [];
    const unsubscribe = await fake.client.onEngineStatus((status) => seen.push(status.state));
    fake.emitEngineStatus({ ...fake.status, state: "failed" });
    unsubscribe();
    fake.emitEngineStatus({ ...fake.status, state: "running" });
    expect(seen).toEqual(["failed"]);
  });
});

describe("copyToClipboard", () => {
  test.each([
    ["succeeds", null, true],
    ["fails with an error object", { kind: "internal", message: "Could not copy" }, false],
    ["fails with a text", "nope", false],
  ])("%s", async (_name, failure, expected) => {
    const fake = new FakeBackend();
    if (failure !== null) fake.fail("clipboard_write_text", failure);
    await expect(copyToClipboard(fake.client, "x")).resolves.toBe(expected);
    expect(fake.callsOf("clipboard_write_text")[0].args).toEqual({ text: "x" });
  });
});
