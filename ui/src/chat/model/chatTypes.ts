import type { AgentEvent, ApprovalDecision, ApprovalRequest, ResultTable, TurnSummary } from "../../backend/types";
import type { UiError } from "../../backend/uiError";

// The page's one conversation with the assistant: its items, oldest first, and whether a turn runs.

export type ToolStatus = "running" | "done" | "error";

/** The user's answer to an approval; `pending` exists only on the page. */
export type ApprovalDecisionState = "pending" | ApprovalDecision;

export interface ApprovalState {
  request: ApprovalRequest;
  decision: ApprovalDecisionState;
}

export type TurnUsage = TurnSummary["usage"];

export interface UserItem {
  kind: "user";
  key: string;
  text: string;
}

export interface AssistantItem {
  kind: "assistant";
  key: string;
  text: string;
  /** Present only on text that arrived as streamed pieces: the id of those pieces. */
  messageId?: string;
}

/** An engine tool session; the `agent` field is present only for a delegated agent's session. */
export interface SessionItem {
  kind: "session";
  key: string;
  mode: string;
  protocolVersion: string;
  tools: number;
  agent?: string;
  agentVersion?: string;
  agentProtocol?: string;
  model?: string | null;
}

export interface ToolItem {
  kind: "tool";
  key: string;
  callId: string;
  tool: string;
  agent: string | null;
  step: number | null;
  sql: string | null;
  arguments: unknown;
  status: ToolStatus;
  text: string;
  table: ResultTable | null;
  engineNotes: string[];
  elapsedMs: number | null;
  approval: ApprovalState | null;
}

export interface NoticeItem {
  kind: "notice";
  key: string;
  text: string;
  tone: "warn" | "error";
}

export interface UsageItem {
  kind: "usage";
  key: string;
  usage: TurnUsage;
}

export type ChatItem = UserItem | AssistantItem | SessionItem | ToolItem | NoticeItem | UsageItem;

/** An item before it is appended: the reducer gives it its key. */
export type NewItem = ChatItem extends infer I ? (I extends ChatItem ? Omit<I, "key"> : never) : never;

export interface ChatState {
  items: readonly ChatItem[];
  /** From the moment a message is sent until its turn has ended or failed. */
  busy: boolean;
  /** The number the next appended item's key takes. */
  next: number;
}

export const initialChatState: ChatState = { items: [], busy: false, next: 0 };

export type ChatAction =
  | { type: "sent"; text: string }
  | { type: "event"; event: AgentEvent }
  | { type: "answered"; id: string; decision: ApprovalDecision }
  | { type: "finished"; summary: TurnSummary }
  | { type: "failed"; error: UiError }
  | { type: "reset" };

/** What the conversation reports to its owner for each tool call that returned a table. */
export interface ToolTable {
  callId: string;
  /** Empty when the call's start was not seen. */
  tool: string;
  sql: string | null;
  table: ResultTable;
  engineNotes: string[];
  elapsedMs: number;
}
