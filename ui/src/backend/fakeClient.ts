import { deliverToChannel, NumberedChannel, type Channel, type ShellBridge, type Unlisten } from "./bridge";
import { createBackendClient, ENGINE_STATUS_EVENT, type BackendClient } from "./client";
import {
  fakeAgentConfig,
  fakeRunSummary,
  fakeSettingsView,
  fakeStatus,
  fakeTurnSummary,
} from "./fakeData";
import type { EngineStatus } from "./types";

// A scriptable stand-in for the desktop shell and the backend, for Vitest and for the browser tests'
// bundle. It implements the shell bridge, so the real `BackendClient` runs on top of it.
//
//   const fake = new FakeBackend();
//   fake.handle("query_run", async (args, call) => {
//     call.emit({ event: "statementStarted", data: { index: 0, total: 1, sql: args.sql } });
//     return { statements: 1, completed: 1, failed: false, abandoned: false, elapsedMs: 3 };
//   });
//   fake.fail("explorer_providers", { kind: "engineNotRunning", message: "The engine is not running." });
//   fake.emitEngineStatus(fakeStatus("failed", { error: "boom" }));
//   const turn = fake.hold("agent_send");          // later: fake.emitOn("agent_send", event);
//                                                  //        turn.resolve(summary)
//   render(<BackendProvider client={fake.client}>...</BackendProvider>);

export interface FakeCall {
  command: string;
  args: Record<string, unknown>;
}

/** What a handler gets besides the arguments: a way to send on the call's channel. */
export interface FakeCallContext {
  /** Sends one message on the call's `onEvent` channel (synchronously, in order). */
  emit(message: unknown): void;
}

/** Returns the command's result, or throws/rejects with the failure the page should receive. */
export type FakeHandler = (args: Record<string, unknown>, call: FakeCallContext) => unknown;

export class FakeBackend implements ShellBridge {
  readonly client: BackendClient = createBackendClient(this);
  /** Every call in the order made, `closeWindow` and `appVersion` included. */
  readonly calls: FakeCall[] = [];
  status: EngineStatus = fakeStatus("running");
  version = "0.1.0";
  windowClosed = false;

  private handlers = new Map<string, FakeHandler>();
  private listeners = new Map<string, Set<(payload: unknown) => void>>();
  private listenGate: Promise<void> | null = null;
  private nextChannelId = 1;

  constructor() {
    this.installDefaults();
  }

  /** Scripts `command`; replaces any earlier handler for it. */
  handle(command: string, handler: FakeHandler): this {
    this.handlers.set(command, handler);
    return this;
  }

  /** Scripts `command` to answer `value`. */
  reply(command: string, value: unknown): this {
    return this.handle(command, () => value);
  }

  /** Scripts `command` to reject with `failure` exactly as given (error object, text, anything). */
  fail(command: string, failure: unknown): this {
    return this.handle(command, () => Promise.reject(failure));
  }

  /** Scripts `command` to wait until the test settles it; returns the controls. */
  hold(command: string) {
    let resolve!: (value: unknown) => void;
    let reject!: (failure: unknown) => void;
    const reply = new Promise((res, rej) => {
      resolve = res;
      reject = rej;
    });
    this.handle(command, () => reply);
    return { resolve, reject };
  }

  /** Makes `listen` wait until the returned function is called. */
  holdListen(): () => void {
    let release!: () => void;
    this.listenGate = new Promise((resolve) => (release = resolve));
    return () => {
      this.listenGate = null;
      release();
    };
  }

  /** Broadcasts `engine-status` to every listener and makes it the answer of `engine_status`. */
  emitEngineStatus(status: EngineStatus): void {
    this.status = status;
    this.emitEvent(ENGINE_STATUS_EVENT, status);
  }

  emitEvent(event: string, payload: unknown): void {
    for (const handler of [...(this.listeners.get(event) ?? [])]) handler(payload);
  }

  /** Sends `message` on the channel of the latest call of `command` (say, one held with `hold`). */
  emitOn(command: string, message: unknown): void {
    const channel = this.callsOf(command).at(-1)?.args.onEvent;
    if (channel instanceof NumberedChannel) deliverToChannel(channel, message);
  }

  listenerCount(event: string = ENGINE_STATUS_EVENT): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  callsOf(command: string): FakeCall[] {
    return this.calls.filter((call) => call.command === command);
  }

  // ---- ShellBridge ----

  async invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    this.calls.push({ command, args });
    const handler = this.handlers.get(command);
    if (!handler) throw `Command ${command} not found`;
    const channel = args.onEvent instanceof NumberedChannel ? args.onEvent : null;
    const context: FakeCallContext = {
      emit: (message) => {
        if (channel) deliverToChannel(channel, message);
      },
    };
    return (await handler(args, context)) as T;
  }

  createChannel<T>(onMessage: (message: T) => void): Channel<T> {
    return new NumberedChannel<T>(this.nextChannelId++, onMessage);
  }

  async listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
    if (this.listenGate) await this.listenGate;
    const set = this.listeners.get(event) ?? new Set();
    this.listeners.set(event, set);
    const entry = (payload: unknown) => handler(payload as T);
    set.add(entry);
    return () => {
      set.delete(entry);
    };
  }

  async appVersion(): Promise<string> {
    this.calls.push({ command: "appVersion", args: {} });
    return this.version;
  }

  async closeWindow(): Promise<void> {
    this.calls.push({ command: "closeWindow", args: {} });
    this.windowClosed = true;
  }

  private installDefaults() {
    this.handle("engine_status", () => this.status);
    this.handle("engine_restart", () => {
      this.emitEngineStatus(fakeStatus("starting"));
      this.emitEngineStatus(fakeStatus("running"));
      return this.status;
    });
    this.handle("settings_get", () => fakeSettingsView());
    this.handle("settings_save", (args) => args.settings);
    this.handle("query_run", () => fakeRunSummary());
    this.reply("query_abandon", false);
    this.reply("provider_icons", {});
    this.handle("agent_config_get", () => fakeAgentConfig());
    this.handle("agent_config_save", (args) =>
      fakeAgentConfig({ inference: args.inference as never, hasKey: typeof args.apiKey === "string" }),
    );
    this.handle("agent_config_clear", () => fakeAgentConfig());
    this.handle("agent_set_safety_mode", (args) => args.mode);
    this.handle("agent_send", () => fakeTurnSummary());
    this.reply("agent_approve", false);
    this.reply("agent_stop", false);
    this.reply("agent_reset", null);
    this.reply("agent_delegate_info", { version: "1.0.0", currentModel: null, models: [] });
    this.reply("save_text_file", null);
    this.reply("library_index", { entries: [], buildId: "", fromCache: false });
    this.handle("library_document", (args) => ({ id: args.id, markdown: "", statement: null }));
    this.reply("open_link", null);
    this.reply("reveal_log", "/tmp/io.vorlane.workbench/logs/run.log");
    this.reply("clipboard_write_text", null);
    this.reply("activity_list", { operator: [], agent: [] });
    for (const command of [
      "explorer_providers",
      "explorer_registry",
      "explorer_services",
      "explorer_resources",
      "explorer_methods",
      "explorer_fields",
      "explorer_method_fields",
    ]) {
      this.reply(command, []);
    }
  }
}
