import type { AgentEvent, ApprovalRequest, ResultTable, TurnSummary } from "../../backend/types";
import { fakeTurnSummary } from "../../backend/fakeData";
import { chatReducer } from "./chatReducer";
import { initialChatState, type ChatAction, type ChatState } from "./chatTypes";

// Builders of a turn's channel messages and summaries for the chat's tests.

export const started = (id: string, tool: string, sql: string | null = null, extra: { step?: number; agent?: string; arguments?: unknown } = {}): AgentEvent => ({
  event: "toolCallStarted",
  data: { id, tool, arguments: extra.arguments ?? (sql === null ? {} : { sql }), sql, step: extra.step ?? 1, ...(extra.agent ? { agent: extra.agent } : {}) },
});

export const table = (columns: string[], rows: (string | null)[][], totalRows = rows.length): ResultTable => ({
  columns,
  rows,
  totalRows,
  truncated: false,
});

export const finished = (id: string, fields: { isError?: boolean; text?: string; table?: ResultTable | null; engineNotes?: string[]; elapsedMs?: number } = {}): AgentEvent => ({
  event: "toolCallFinished",
  data: { id, isError: fields.isError ?? false, text: fields.text ?? "", table: fields.table ?? null, engineNotes: fields.engineNotes ?? [], elapsedMs: fields.elapsedMs ?? 5 },
});

export const text = (t: string): AgentEvent => ({ event: "assistantText", data: { text: t } });
export const delta = (id: string, t: string): AgentEvent => ({ event: "assistantDelta", data: { id, text: t } });
export const notice = (message: string): AgentEvent => ({ event: "notice", data: { message } });

export const approvalRequest = (id: string, sql: string | null, tool: string | null = "run_mutation_query", queryClass: string | null = null): ApprovalRequest => ({
  id,
  message: `Approve ${tool ?? "statement"}?\nSQL: ${sql ?? ""}`,
  tool,
  queryClass,
  sql,
});

export const approval = (request: ApprovalRequest): AgentEvent => ({ event: "approvalRequested", data: { request } });

export const summary = (fields: Partial<TurnSummary> = {}): TurnSummary => ({ ...fakeTurnSummary(), ...fields });

/** Runs the actions from an empty conversation; events may be given bare. */
export function fold(actions: (ChatAction | AgentEvent)[], from: ChatState = initialChatState): ChatState {
  return actions.reduce<ChatState>(
    (state, action) => chatReducer(state, "type" in action ? action : { type: "event", event: action }),
    from,
  );
}

export const sent = (t: string): ChatAction => ({ type: "sent", text: t });
export const ended = (s: TurnSummary = summary()): ChatAction => ({ type: "finished", summary: s });
