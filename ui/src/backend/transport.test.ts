import { createWebkitBridge, webkitHost, type NativeHost } from "./transport";

/** A native side that records what the page posts and can answer through the installed receiver. */
function fakeNative() {
  const posted: Record<string, unknown>[] = [];
  let receive: (message: unknown) => void = () => {};
  const host: NativeHost = {
    post: (text) => posted.push(JSON.parse(text)),
    installReceiver: (fn) => (receive = fn),
  };
  const send = (message: unknown) => receive(JSON.stringify(message));
  const raw = (text: string) => receive(text);
  return { host, posted, send, raw };
}

describe("webkit transport", () => {
  afterEach(() => vi.restoreAllMocks());

  test("an invoke posts its command and args and settles on the matching reply", async () => {
    const native = fakeNative();
    const bridge = createWebkitBridge(native.host);
    const first = bridge.invoke("engine_status");
    const second = bridge.invoke("query_abandon", { runId: "r1" });
    expect(native.posted).toEqual([
      { kind: "invoke", command: "engine_status", args: {}, id: 1 },
      { kind: "invoke", command: "query_abandon", args: { runId: "r1" }, id: 2 },
    ]);
    native.send({ kind: "reply", id: 2, ok: false, error: { kind: "busy", message: "m" } });
    native.send({ kind: "reply", id: 1, ok: true, value: { state: "running" } });
    await expect(second).rejects.toEqual({ kind: "busy", message: "m" });
    await expect(first).resolves.toEqual({ state: "running" });
  });

  test("channel messages reach the handler in order before the reply; later ones are dropped", async () => {
    const native = fakeNative();
    const bridge = createWebkitBridge(native.host);
    vi.spyOn(console, "error").mockImplementation(() => {});
    const seen: unknown[] = [];
    const channel = bridge.createChannel((message) => {
      seen.push(message);
      if (seen.length === 1) throw new Error("a faulty handler");
    });
    const reply = bridge.invoke("query_run", { runId: "r", sql: "select 1", onEvent: channel });
    expect(native.posted[0]).toMatchObject({ args: { onEvent: { __channel: channel.id } } });
    native.send({ kind: "channel", channel: channel.id, message: { event: "statementStarted", data: 0 } });
    native.send({ kind: "channel", channel: channel.id, message: { event: "columns", data: 1 } });
    native.send({ kind: "reply", id: 1, ok: true, value: "done" });
    native.send({ kind: "channel", channel: channel.id, message: { event: "late", data: 2 } });
    await expect(reply).resolves.toBe("done");
    expect(seen).toEqual([
      { event: "statementStarted", data: 0 },
      { event: "columns", data: 1 },
    ]);
  });

  test("a rows message reaches its channel with its rows readable, however it is written", async () => {
    const native = fakeNative();
    const bridge = createWebkitBridge(native.host);
    const seen: { event: string; data: { index: number; rows: { length: number; at(i: number): unknown } } }[] = [];
    const channel = bridge.createChannel((message) => seen.push(message as (typeof seen)[number]));
    const reply = bridge.invoke("query_run", { runId: "r", sql: "select 1", onEvent: channel });
    native.raw(`{"kind":"channel","channel":${channel.id},"message":{"event":"rows","data":{"index":0,"rows":[["1",null],["2","b"]]}}}`);
    native.send({ kind: "channel", channel: channel.id, message: { data: { rows: [["3", "c"]], index: 0 }, event: "rows" } });
    native.raw(`{"kind":"channel","channel":99,"message":{"event":"rows","data":{"index":0,"rows":[["x"]]}}}`);
    native.send({ kind: "reply", id: 1, ok: true, value: "done" });
    await expect(reply).resolves.toBe("done");
    const rows = seen.map((m) => Array.from({ length: m.data.rows.length }, (_, i) => m.data.rows.at(i)));
    expect(seen.map((m) => [m.event, m.data.index])).toEqual([
      ["rows", 0],
      ["rows", 0],
    ]);
    expect(rows).toEqual([[["1", null], ["2", "b"]], [["3", "c"]]]);
  });

  test("events reach listeners of their name until unlistened", async () => {
    const native = fakeNative();
    const bridge = createWebkitBridge(native.host);
    const seen: unknown[] = [];
    const unlisten = await bridge.listen("engine-status", (payload) => seen.push(payload));
    native.send({ kind: "event", event: "engine-status", payload: { state: "starting" } });
    native.send({ kind: "event", event: "other", payload: 1 });
    unlisten();
    native.send({ kind: "event", event: "engine-status", payload: { state: "running" } });
    expect(seen).toEqual([{ state: "starting" }]);
  });

  test("two subscriptions of one handler are removed one at a time", async () => {
    const native = fakeNative();
    const bridge = createWebkitBridge(native.host);
    const seen: unknown[] = [];
    const handler = (payload: unknown) => seen.push(payload);
    const first = await bridge.listen("engine-status", handler);
    await bridge.listen("engine-status", handler);
    first();
    native.send({ kind: "event", event: "engine-status", payload: 1 });
    expect(seen).toEqual([1]);
  });

  test("appVersion asks by id; closeWindow posts without an id", async () => {
    const native = fakeNative();
    const bridge = createWebkitBridge(native.host);
    const version = bridge.appVersion();
    await bridge.closeWindow();
    expect(native.posted).toEqual([{ kind: "appVersion", id: 1 }, { kind: "closeWindow" }]);
    native.send({ kind: "reply", id: 1, ok: true, value: "0.1.0" });
    await expect(version).resolves.toBe("0.1.0");
  });

  test("malformed and unknown messages are ignored", async () => {
    const native = fakeNative();
    const bridge = createWebkitBridge(native.host);
    const reply = bridge.invoke("agent_stop");
    vi.spyOn(console, "error").mockImplementation(() => {});
    for (const junk of ["not json", "null", "7", '{"kind":"reply","id":99,"ok":true}', '{"kind":"channel","channel":5}', '{"kind":"event"}']) {
      expect(() => native.raw(junk)).not.toThrow();
    }
    native.send({ kind: "reply", id: 1, ok: true, value: true });
    await expect(reply).resolves.toBe(true);
  });

  test("without the shell, calls reject with an error instead of hanging", async () => {
    const bridge = createWebkitBridge(webkitHost({}));
    await expect(bridge.invoke("engine_status")).rejects.toThrow("The desktop shell is not available.");
    await expect(bridge.closeWindow()).rejects.toThrow();
  });

  test("the real host posts through window.webkit and installs window.__vorlaneNative", async () => {
    const posted: string[] = [];
    const win: Record<string, unknown> = {
      webkit: { messageHandlers: { vorlane: { postMessage: (text: string) => posted.push(text) } } },
    };
    const bridge = createWebkitBridge(webkitHost(win));
    const reply = bridge.invoke("reveal_log");
    expect(JSON.parse(posted[0])).toEqual({ kind: "invoke", command: "reveal_log", args: {}, id: 1 });
    const native = win.__vorlaneNative as { receive(text: string): void };
    native.receive('{"kind":"reply","id":1,"ok":false,"error":"Command reveal_log not found"}');
    await expect(reply).rejects.toBe("Command reveal_log not found");
  });
});
