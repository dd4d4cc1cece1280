import { deliverToChannel, NumberedChannel, type Channel, type ShellBridge, type Unlisten } from "./bridge";
import { ParsedBatches, readRowsMessage } from "./rowsText";

// The page <-> native transport of the WebKitGTK window.
// Page -> native: window.webkit.messageHandlers.vorlane.postMessage(json text) with one of
//   {"kind":"invoke","id":n,"command":"...","args":{...}}   (a channel written as {"__channel":n})
//   {"kind":"appVersion","id":n}
//   {"kind":"closeWindow"}
// Native -> page: window.__vorlaneNative.receive(json text), through one ordered queue:
//   {"kind":"reply","id":n,"ok":true,"value":...} | {"kind":"reply","id":n,"ok":false,"error":...}
//   {"kind":"channel","channel":n,"message":{...}}
//   {"kind":"event","event":"...","payload":...}

/** Where the transport posts its messages and installs its receiver. */
export interface NativeHost {
  /** Sends one JSON text to the native side; throws when there is no native side. */
  post(text: string): void;
  /** Installs the function that the native side calls with each message. */
  installReceiver(receive: (message: unknown) => void): void;
}

interface PendingCall {
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
  channels: number[];
}

interface WebkitWindow {
  webkit?: { messageHandlers?: { vorlane?: { postMessage(text: string): void } } };
  __vorlaneNative?: { receive(message: unknown): void };
}

/** The host of the real window: WebKit's script message handler named "vorlane". */
export function webkitHost(target: object = window): NativeHost {
  const win = target as WebkitWindow;
  return {
    post(text) {
      const handler = win.webkit?.messageHandlers?.vorlane;
      if (!handler) throw new Error("The desktop shell is not available.");
      handler.postMessage(text);
    },
    installReceiver(receive) {
      win.__vorlaneNative = { receive };
    },
  };
}

/** Returns a bridge that speaks the transport above over `host`. Never throws. */
export function createWebkitBridge(host: NativeHost = webkitHost()): ShellBridge {
  let nextCallId = 1;
  let nextChannelId = 1;
  const pending = new Map<number, PendingCall>();
  const channels = new Map<number, Channel<unknown>>();
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const parsedBatches = new ParsedBatches();

  function settle(id: number, ok: boolean, outcome: unknown) {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    for (const channel of call.channels) channels.delete(channel);
    if (ok) call.resolve(outcome);
    else call.reject(outcome);
  }

  function receive(raw: unknown) {
    let message: unknown = raw;
    if (typeof raw === "string") {
      const rows = readRowsMessage(raw, parsedBatches);
      if (rows) {
        const channel = channels.get(rows.channel);
        if (channel) deliverToChannel(channel, rows.message);
        return;
      }
      try {
        message = JSON.parse(raw);
      } catch {
        console.error("The shell sent a message that is not JSON");
        return;
      }
    }
    if (typeof message !== "object" || message === null) return;
    const m = message as Record<string, unknown>;
    switch (m.kind) {
      case "reply":
        if (typeof m.id === "number") settle(m.id, m.ok === true, m.ok === true ? m.value : m.error);
        return;
      case "channel": {
        const channel = typeof m.channel === "number" ? channels.get(m.channel) : undefined;
        if (channel) deliverToChannel(channel, m.message);
        return;
      }
      case "event": {
        if (typeof m.event !== "string") return;
        for (const handler of [...(listeners.get(m.event) ?? [])]) {
          try {
            handler(m.payload);
          } catch (error) {
            console.error("An event handler failed", error);
          }
        }
        return;
      }
    }
  }

  host.installReceiver(receive);

  function send<T>(message: Record<string, unknown>, channelIds: number[]): Promise<T> {
    const id = nextCallId++;
    return new Promise<T>((resolve, reject) => {
      pending.set(id, { resolve: resolve as (v: unknown) => void, reject, channels: channelIds });
      try {
        host.post(JSON.stringify({ ...message, id }));
      } catch (error) {
        settle(id, false, error instanceof Error ? error : new Error(String(error)));
      }
    });
  }

  return {
    invoke<T>(command: string, args: Record<string, unknown> = {}) {
      const used = Object.values(args)
        .filter((value): value is NumberedChannel<unknown> => value instanceof NumberedChannel)
        .map((channel) => channel.id);
      return send<T>({ kind: "invoke", command, args }, used);
    },
    createChannel<T>(onMessage: (message: T) => void) {
      const channel = new NumberedChannel<T>(nextChannelId++, onMessage);
      channels.set(channel.id, channel as Channel<unknown>);
      return channel;
    },
    listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      // One entry per subscription, so unsubscribing one leaves another of the same handler.
      const entry = (payload: unknown) => handler(payload as T);
      set.add(entry);
      return Promise.resolve(() => {
        set.delete(entry);
      });
    },
    appVersion() {
      return send<string>({ kind: "appVersion" }, []);
    },
    closeWindow() {
      try {
        host.post(JSON.stringify({ kind: "closeWindow" }));
        return Promise.resolve();
      } catch (error) {
        return Promise.reject(error);
      }
    },
  };
}
