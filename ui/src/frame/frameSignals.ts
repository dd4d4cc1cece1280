// What happened in one view that others reload on. A view that reloads on something adds a row to
// `reloadsOn`, and its host passes `refreshToken(counts, view)` as the view's refresh token: the
// token moves whenever one of the view's signals is raised.

export type FrameSignal =
  /** A statement run from the page settled, whatever its outcome. */
  | "runEnded"
  /** A chat turn ended. */
  | "turnEnded"
  /** The installed providers may have changed: a pull ran, or the user asked for a refresh. */
  | "providersChanged";

/** How often each signal has been raised since the page started. */
export type SignalCounts = Readonly<Record<FrameSignal, number>>;

export const noSignals: SignalCounts = { runEnded: 0, turnEnded: 0, providersChanged: 0 };

/** The signals each view reloads on. */
export const reloadsOn = {
  explorer: ["providersChanged"],
  activity: ["runEnded", "turnEnded"],
} as const satisfies Record<string, readonly FrameSignal[]>;

export type ReloadingView = keyof typeof reloadsOn;

/** The view's refresh token: how often its signals have been raised, together. */
export function refreshToken(counts: SignalCounts, view: ReloadingView): number {
  return reloadsOn[view].reduce((sum, signal) => sum + counts[signal], 0);
}
