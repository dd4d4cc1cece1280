// Runtime readers of what the backend sends, one per reply and event shape of `types.ts`. Each
// takes the value as parsed JSON and returns it typed, or throws a `DecodeError` naming the path of
// the first member that is missing, extra or of the wrong kind. The key lists are typed by the
// shapes themselves, so a member renamed in `types.ts` must be renamed here too.
import type {
  ActivityList,
  AgentConfig,
  AgentEvent,
  AuditEntry,
  BackendInfo,
  DelegateInfo,
  DetailedStop,
  EngineStatus,
  FieldInfo,
  HistoryEntry,
  InferenceSettings,
  LibraryDocument,
  LibraryEntry,
  LibraryIndex,
  MethodFieldInfo,
  MethodInfo,
  Notice,
  PlainStop,
  ProviderIcon,
  ProviderVersion,
  QueryEvent,
  ResourceInfo,
  ResultTable,
  RunSummary,
  ServiceInfo,
  Settings,
  SettingsView,
  StatementError,
  TurnStop,
  TurnSummary,
} from "./types";
import type { UiError } from "./uiError";

export class DecodeError extends Error {}

export type Decoder<T> = ((value: unknown, path: string) => T) & { optional?: boolean };

function fail(path: string, what: string): never {
  throw new DecodeError(`${path || "value"}: ${what}`);
}

export const str: Decoder<string> = (v, p) => (typeof v === "string" ? v : fail(p, "not a string"));
export const num: Decoder<number> = (v, p) =>
  typeof v === "number" && Number.isFinite(v) ? v : fail(p, "not a number");
export const bool: Decoder<boolean> = (v, p) => (typeof v === "boolean" ? v : fail(p, "not a boolean"));
export const anyValue: Decoder<unknown> = (v) => v;
/** The null of a reply that tells nothing. */
export const nothing: Decoder<null> = (v, p) => (v === null ? null : fail(p, "not null"));

export function nullable<T>(d: Decoder<T>): Decoder<T | null> {
  return (v, p) => (v === null ? null : d(v, p));
}

/** A member that may be left out. */
export function optional<T>(d: Decoder<T>): Decoder<T | undefined> {
  const read: Decoder<T | undefined> = (v, p) => (v === undefined ? undefined : d(v, p));
  read.optional = true;
  return read;
}

export function array<T>(d: Decoder<T>): Decoder<T[]> {
  return (v, p) => (Array.isArray(v) ? v.map((item, i) => d(item, `${p}[${i}]`)) : fail(p, "not an array"));
}

export function oneOf<T extends string>(...values: T[]): Decoder<T> {
  return (v, p) => (values.includes(v as T) ? (v as T) : fail(p, `not one of ${values.join(", ")}`));
}

/** True for a JSON object: not null, not an array. */
export function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

/** An object with exactly these members. */
export function record<T>(shape: { [K in keyof T]-?: Decoder<T[K]> }): Decoder<T> {
  return (v, p) => {
    if (!isObject(v)) fail(p, "not an object");
    // Own members only: a name such as "constructor" is in every object through its prototype.
    for (const key of Object.keys(v)) if (!Object.hasOwn(shape, key)) fail(`${p}.${key}`, "unexpected member");
    const out: Record<string, unknown> = {};
    for (const [key, d] of Object.entries(shape) as [string, Decoder<unknown>][]) {
      if (!Object.hasOwn(v, key)) {
        if (d.optional) continue;
        fail(`${p}.${key}`, "missing");
      }
      out[key] = d(v[key], `${p}.${key}`);
    }
    return out as T;
  };
}

export function dictionary<T>(d: Decoder<T>): Decoder<Record<string, T>> {
  return (v, p) => {
    if (!isObject(v)) fail(p, "not an object");
    return Object.fromEntries(Object.entries(v).map(([k, item]) => [k, d(item, `${p}.${k}`)]));
  };
}

type EventData<U extends { event: string; data: unknown }> = {
  [E in U["event"]]: Decoder<Extract<U, { event: E }>["data"]>;
};

/** One channel message `{event, data}` of the union `U`. */
export function channelEvent<U extends { event: string; data: unknown }>(kinds: EventData<U>): Decoder<U> {
  return (v, p) => {
    if (!isObject(v)) fail(p, "not an object");
    const name = str(v.event, `${p}.event`);
    const data = Object.hasOwn(kinds, name)
      ? (kinds as Record<string, Decoder<unknown>>)[name]
      : fail(`${p}.event`, `unknown event ${name}`);
    for (const key of Object.keys(v)) if (key !== "event" && key !== "data") fail(`${p}.${key}`, "unexpected member");
    return { event: name, data: data(v.data, `${p}.data`) } as U;
  };
}

// ---- The shapes ----

const cell = nullable(str);
export const safetyMode = oneOf("read_only", "safe", "delete_safe", "full_access");
const backendKind = oneOf("gemini", "anthropic", "openai_compatible", "github_copilot");

export const engineStatus = record<EngineStatus>({
  state: oneOf("stopped", "starting", "running", "failed"),
  location: nullable(str),
  locationSource: nullable(str),
  version: nullable(str),
  endpoint: nullable(str),
  dataFolder: nullable(str),
  dataFolderSource: nullable(str),
  dataFolderNote: nullable(str),
  error: nullable(str),
  logTail: array(str),
});

const inferenceSettings = record<InferenceSettings>({
  kind: backendKind,
  model: str,
  baseUrl: nullable(str),
  program: nullable(str),
  subagents: bool,
});

export const settings = record<Settings>({
  enginePath: nullable(str),
  envFile: nullable(str),
  approot: nullable(str),
  safetyMode,
  inference: nullable(inferenceSettings),
});

export const settingsView = record<SettingsView>({ settings, warning: nullable(str) });

export const runSummary = record<RunSummary>({
  statements: num,
  completed: num,
  failed: bool,
  abandoned: bool,
  elapsedMs: num,
});

export const queryEvent = channelEvent<QueryEvent>({
  statementStarted: record({ index: num, total: num, sql: str }),
  columns: record({ index: num, columns: array(str) }),
  rows: record({ index: num, rows: array(array(cell)) }),
  notice: record({
    index: num,
    notice: record<Notice>({ severity: str, code: str, message: str, detail: nullable(str) }),
  }),
  engineLog: record({ index: num, lines: array(str) }),
  statementFinished: record({ index: num, rowCount: num, elapsedMs: num }),
  statementFailed: record({
    index: num,
    error: record<StatementError>({
      severity: nullable(str),
      code: nullable(str),
      message: str,
      connectionLost: bool,
    }),
    elapsedMs: num,
  }),
});

export const providerIcons = dictionary(
  record<ProviderIcon>({ dataUrl: str, invertOnDark: bool, displayName: str }),
);

export const providerVersions = array(record<ProviderVersion>({ name: str, version: str }));

export const serviceInfos = array(record<ServiceInfo>({ name: str, id: str, title: str, description: str }));

export const resourceInfos = array(record<ResourceInfo>({ name: str, id: str, description: str }));

export const methodInfos = array(
  record<MethodInfo>({ name: str, sqlVerb: str, requiredParams: array(str), description: str }),
);

export const fieldInfos = array(record<FieldInfo>({ name: str, type: str, description: str }));

export const methodFieldInfos = array(
  record<MethodFieldInfo>({ name: str, type: str, paramType: str, shape: str, description: str }),
);

export const libraryIndex = record<LibraryIndex>({
  entries: array(
    record<LibraryEntry>({
      id: str,
      title: str,
      description: str,
      providers: array(str),
      services: array(str),
      tags: array(str),
      keywords: array(str),
      intentKeywords: array(str),
      mutation: bool,
      verb: str,
      status: str,
      requiredParams: array(str),
    }),
  ),
  buildId: str,
  fromCache: bool,
});

export const libraryDocument = record<LibraryDocument>({ id: str, markdown: str, statement: nullable(str) });

export const activityList = record<ActivityList>({
  operator: array(
    record<HistoryEntry>({
      timestampMs: num,
      sql: str,
      outcome: str,
      rows: nullable(num),
      elapsedMs: num,
      error: nullable(str),
    }),
  ),
  agent: array(
    record<AuditEntry>({
      timestamp: str,
      tool: str,
      mode: str,
      decision: str,
      queryClass: str,
      sql: nullable(str),
      durationMs: nullable(num),
      error: nullable(str),
    }),
  ),
});

export const agentConfig = record<AgentConfig>({
  inference: nullable(inferenceSettings),
  hasKey: bool,
  safetyMode,
  backends: array(
    record<BackendInfo>({
      kind: backendKind,
      defaultModel: str,
      defaultBaseUrl: str,
      keyOptional: bool,
      delegated: bool,
    }),
  ),
  keychainAvailable: bool,
});

const plainStop = record<PlainStop>({ kind: oneOf("endTurn", "toolUse", "maxTokens") });
const detailedStop = record<DetailedStop>({ kind: oneOf("refused", "other"), detail: str });

/** A turn's stop: `detail` is there for `refused` and `other` alone. */
const turnStop: Decoder<TurnStop> = (v, p) =>
  isObject(v) && (v.kind === "refused" || v.kind === "other") ? detailedStop(v, p) : plainStop(v, p);

export const turnSummary = record<TurnSummary>({
  steps: num,
  toolCalls: num,
  stopped: bool,
  stop: turnStop,
  usage: record({
    inputTokens: nullable(num),
    outputTokens: nullable(num),
    cachedInputTokens: nullable(num),
  }),
});

export const agentEvent = channelEvent<AgentEvent>({
  sessionStarted: record({ mode: str, protocolVersion: str, tools: num }),
  delegateStarted: record({
    mode: str,
    agent: str,
    version: str,
    protocol: str,
    model: nullable(str),
    tools: num,
  }),
  assistantText: record({ text: str }),
  assistantDelta: record({ id: str, text: str }),
  toolCallStarted: record({
    id: str,
    tool: str,
    arguments: anyValue,
    sql: nullable(str),
    agent: optional(str),
    step: num,
  }),
  approvalRequested: record({
    request: record({
      id: str,
      message: str,
      tool: nullable(str),
      queryClass: nullable(str),
      sql: nullable(str),
    }),
  }),
  toolCallFinished: record({
    id: str,
    isError: bool,
    text: str,
    table: nullable(
      record<ResultTable>({ columns: array(str), rows: array(array(cell)), totalRows: num, truncated: bool }),
    ),
    engineNotes: array(str),
    elapsedMs: num,
  }),
  notice: record({ message: str }),
});

export const delegateInfo = record<DelegateInfo>({
  version: str,
  currentModel: nullable(str),
  models: array(record({ id: str, name: str, description: str, usage: nullable(str) })),
});

const commandFailure = record<UiError>({ kind: str, message: str });

/** What a failed call delivers: a command's `{kind, message}`, or the shell's own text. */
export const rejection: Decoder<UiError | string> = (v, p) => (typeof v === "string" ? v : commandFailure(v, p));
