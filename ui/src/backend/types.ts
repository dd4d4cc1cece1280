// The shapes the backend sends and accepts, as the command layer writes them. Keys are the wire's
// lower camel case; enumerations cross as strings.

export type EngineState = "stopped" | "starting" | "running" | "failed";

export interface EngineStatus {
  state: EngineState;
  location: string | null;
  locationSource: string | null;
  version: string | null;
  endpoint: string | null;
  dataFolder: string | null;
  dataFolderSource: string | null;
  dataFolderNote: string | null;
  error: string | null;
  logTail: string[];
}

export type SafetyMode = "read_only" | "safe" | "delete_safe" | "full_access";
export type BackendKind = "gemini" | "anthropic" | "openai_compatible" | "github_copilot";

export interface InferenceSettings {
  kind: BackendKind;
  model: string;
  baseUrl: string | null;
  program: string | null;
  subagents: boolean;
}

export interface Settings {
  enginePath: string | null;
  envFile: string | null;
  approot: string | null;
  safetyMode: SafetyMode;
  inference: InferenceSettings | null;
}

export interface SettingsView {
  settings: Settings;
  warning: string | null;
}

export interface BackendInfo {
  kind: BackendKind;
  defaultModel: string;
  defaultBaseUrl: string;
  keyOptional: boolean;
  delegated: boolean;
}

export interface AgentConfig {
  inference: InferenceSettings | null;
  hasKey: boolean;
  safetyMode: SafetyMode;
  backends: BackendInfo[];
  keychainAvailable: boolean;
}

export interface DelegateModel {
  id: string;
  name: string;
  description: string;
  usage: string | null;
}

export interface DelegateInfo {
  version: string;
  currentModel: string | null;
  models: DelegateModel[];
}

export type ApprovalDecision = "accept" | "decline" | "cancel";
export type LinkTarget = "docs" | "queryLibrary" | "issues";
export type SaveKind = "csv" | "json" | "jsonl";

// ---- Statement runs ----

export interface RunSummary {
  statements: number;
  completed: number;
  failed: boolean;
  abandoned: boolean;
  elapsedMs: number;
}

export interface Notice {
  severity: string;
  code: string;
  message: string;
  detail: string | null;
}

export interface StatementError {
  severity: string | null;
  code: string | null;
  message: string;
  connectionLost: boolean;
}

export type Cell = string | null;

/** The rows of one batch: parsed arrays, or rows read from their message's text when asked for. */
export interface RowBatch {
  readonly length: number;
  at(index: number): readonly Cell[] | undefined;
}

/** One channel message of `query_run`. */
export type QueryEvent =
  | { event: "statementStarted"; data: { index: number; total: number; sql: string } }
  | { event: "columns"; data: { index: number; columns: string[] } }
  | { event: "rows"; data: { index: number; rows: RowBatch } }
  | { event: "notice"; data: { index: number; notice: Notice } }
  | { event: "engineLog"; data: { index: number; lines: string[] } }
  | { event: "statementFinished"; data: { index: number; rowCount: number; elapsedMs: number } }
  | { event: "statementFailed"; data: { index: number; error: StatementError; elapsedMs: number } };

// ---- Activity ----

export type HistoryOutcome = "ok" | "error" | "abandoned";

export interface HistoryEntry {
  timestampMs: number;
  sql: string;
  outcome: HistoryOutcome | string;
  rows: number | null;
  elapsedMs: number;
  error: string | null;
}

export interface AuditEntry {
  timestamp: string;
  tool: string;
  mode: string;
  decision: string;
  queryClass: string;
  sql: string | null;
  durationMs: number | null;
  error: string | null;
}

export interface ActivityList {
  operator: HistoryEntry[];
  agent: AuditEntry[];
}

// ---- Provider icons and the query library ----

export interface ProviderIcon {
  dataUrl: string;
  invertOnDark: boolean;
  displayName: string;
}

export interface LibraryEntry {
  id: string;
  title: string;
  description: string;
  providers: string[];
  services: string[];
  tags: string[];
  keywords: string[];
  intentKeywords: string[];
  mutation: boolean;
  verb: string;
  status: string;
  requiredParams: string[];
}

export interface LibraryIndex {
  entries: LibraryEntry[];
  buildId: string;
  fromCache: boolean;
}

export interface LibraryDocument {
  id: string;
  markdown: string;
  statement: string | null;
}

// ---- Explorer ----

export interface ProviderVersion {
  name: string;
  version: string;
}

export interface ServiceInfo {
  name: string;
  id: string;
  title: string;
  description: string;
}

export interface ResourceInfo {
  name: string;
  id: string;
  description: string;
}

export interface MethodInfo {
  name: string;
  sqlVerb: string;
  requiredParams: string[];
  description: string;
}

export interface FieldInfo {
  name: string;
  type: string;
  description: string;
}

export type ParamType = "input_required" | "input_optional" | "output";

export interface MethodFieldInfo {
  name: string;
  type: string;
  paramType: ParamType | string;
  shape: string;
  description: string;
}

// ---- Chat turns ----

export interface ResultTable {
  columns: string[];
  rows: Cell[][];
  totalRows: number;
  truncated: boolean;
}

export interface ApprovalRequest {
  id: string;
  message: string;
  tool: string | null;
  queryClass: string | null;
  sql: string | null;
}

/** One channel message of `agent_send`. */
export type AgentEvent =
  | { event: "sessionStarted"; data: { mode: string; protocolVersion: string; tools: number } }
  | {
      event: "delegateStarted";
      data: {
        mode: string;
        agent: string;
        version: string;
        protocol: string;
        model: string | null;
        tools: number;
      };
    }
  | { event: "assistantText"; data: { text: string } }
  | { event: "assistantDelta"; data: { id: string; text: string } }
  | {
      event: "toolCallStarted";
      data: {
        id: string;
        tool: string;
        arguments: unknown;
        sql: string | null;
        agent?: string;
        step: number;
      };
    }
  | { event: "approvalRequested"; data: { request: ApprovalRequest } }
  | {
      event: "toolCallFinished";
      data: {
        id: string;
        isError: boolean;
        text: string;
        table: ResultTable | null;
        engineNotes: string[];
        elapsedMs: number;
      };
    }
  | { event: "notice"; data: { message: string } };

export type StopKind = "endTurn" | "toolUse" | "maxTokens" | "refused" | "other";

/** Why a turn ended; only a refusal and an "other" end carry a detail. */
export type TurnStop = PlainStop | DetailedStop;
export interface PlainStop {
  kind: "endTurn" | "toolUse" | "maxTokens";
}
export interface DetailedStop {
  kind: "refused" | "other";
  detail: string;
}

export interface TurnSummary {
  steps: number;
  toolCalls: number;
  stopped: boolean;
  stop: TurnStop;
  usage: {
    inputTokens: number | null;
    outputTokens: number | null;
    cachedInputTokens: number | null;
  };
}
