// The one shape in which the page holds a failure, and the rule that makes one from whatever a
// failed call delivered. The page shows `message` and never branches on `kind`.

export interface UiError {
  kind: string;
  message: string;
}

/** Returns the `UiError` for any rejection value; never throws. */
export function toUiError(failure: unknown): UiError {
  if (typeof failure === "object" && failure !== null) {
    const { kind, message } = failure as { kind?: unknown; message?: unknown };
    if (typeof kind === "string" && typeof message === "string") return { kind, message };
  }
  if (failure instanceof Error) return { kind: "internal", message: failure.message };
  if (typeof failure === "string") return { kind: "internal", message: failure };
  return { kind: "internal", message: "Unknown error." };
}
