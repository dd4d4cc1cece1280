// What the page needs of the desktop shell: invoking a command with JSON arguments, per-call
// channels, listening to a broadcast event, the application's version and closing the window.
// The WebKit transport implements it for the real window; the fake backend implements it for tests.

/** A per-call channel. Its handler is set before the call is made, so no message is lost. */
export interface Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;
  /** How the channel travels inside a call's arguments. */
  toJSON(): { __channel: number };
}

/** The channel object of both bridges: a numbered handler that travels as {"__channel": id}. */
export class NumberedChannel<T> implements Channel<T> {
  constructor(
    readonly id: number,
    public onmessage: (message: T) => void,
  ) {}
  toJSON() {
    return { __channel: this.id };
  }
}

export type Unlisten = () => void;

export interface ShellBridge {
  /** Resolves with the command's result; rejects with what the shell delivered for a failure. */
  invoke<T>(command: string, args?: Record<string, unknown>): Promise<T>;
  /** A fresh channel whose messages reach `onMessage` one at a time, in the order sent. */
  createChannel<T>(onMessage: (message: T) => void): Channel<T>;
  /** Resolves with a function that removes the listener again. */
  listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten>;
  /** Resolves with the application's version text. */
  appVersion(): Promise<string>;
  /** Asks the shell to close the current window. */
  closeWindow(): Promise<void>;
}

/** Delivers a channel message; a handler that throws does not stop later deliveries. */
export function deliverToChannel<T>(channel: Channel<T>, message: T): void {
  try {
    channel.onmessage(message);
  } catch (error) {
    console.error("A channel handler failed", error);
  }
}
