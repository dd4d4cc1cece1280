export type { Channel, ShellBridge, Unlisten } from "./bridge";
export { createBackendClient, ENGINE_STATUS_EVENT, type BackendClient } from "./client";
export { copyToClipboard } from "./clipboard";
export { BackendProvider, useBackend } from "./context";
export { toUiError, type UiError } from "./uiError";
export * from "./types";
