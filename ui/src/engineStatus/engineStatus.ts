import type { EngineState, EngineStatus } from "../backend/types";

/** Held until the first report: the page shows a starting engine from its first paint. */
export const initialEngineStatus: EngineStatus = {
  state: "starting",
  location: null,
  locationSource: null,
  version: null,
  endpoint: null,
  dataFolder: null,
  dataFolderSource: null,
  dataFolderNote: null,
  error: null,
  logTail: [],
};

export const engineStateWords: Record<EngineState, string> = {
  stopped: "Engine stopped",
  starting: "Engine starting",
  running: "Engine running",
  failed: "Engine not running",
};

export const engineStateDotClass: Record<EngineState, string> = {
  stopped: "bg-ink-muted",
  starting: "bg-warn",
  running: "bg-ok",
  failed: "bg-danger",
};

/** Returns the words for a state; an unknown state reads as stopped. */
export function stateWords(state: string): string {
  return engineStateWords[state as EngineState] ?? engineStateWords.stopped;
}

const ENDPOINT = /^([A-Za-z0-9_.-]+|\[[0-9A-Fa-f:]+\]):([0-9]{1,5})$/;

/** Returns the Postgres connection string for an engine address, or null when it is not host:port. */
export function connectionStringFor(endpoint: string): string | null {
  const match = ENDPOINT.exec(endpoint.trim());
  if (!match) return null;
  return `postgres://vorlane@${match[1]}:${match[2]}/vorlane?sslmode=disable`;
}
