import type { AgentEvent, ApprovalRequest, TurnSummary } from "../../backend/types";
import type { ApprovalState, ChatAction, ChatItem, ChatState, NewItem, ToolItem } from "./chatTypes";
import { initialChatState } from "./chatTypes";

// Folds the user's actions and a turn's channel messages into the conversation. Pure: the given
// state is never changed, and only the items that change are copied.

const DID_NOT_FINISH = "This did not finish.";
const STOPPED_NOTICE = "Stopped. A statement the engine had already started may still complete.";
const CUT_OFF_NOTICE = "The reply was cut off by the output limit. Ask it to continue.";

function append(state: ChatState, item: NewItem): ChatState {
  const keyed = { ...item, key: `item-${state.next}` } as ChatItem;
  return { ...state, items: [...state.items, keyed], next: state.next + 1 };
}

/** Replaces the items for which `change` returns a new object; the same state when none changed. */
function mapItems(state: ChatState, change: (item: ChatItem) => ChatItem): ChatState {
  let changed = false;
  const items = state.items.map((item) => {
    const next = change(item);
    if (next !== item) changed = true;
    return next;
  });
  return changed ? { ...state, items } : state;
}

const cancelPending = (approval: ApprovalState | null): ApprovalState | null =>
  approval?.decision === "pending" ? { ...approval, decision: "cancel" } : approval;

function newToolItem(fields: Pick<ToolItem, "callId" | "tool" | "agent" | "step" | "sql" | "arguments">): NewItem {
  return {
    kind: "tool",
    ...fields,
    status: "running",
    text: "",
    table: null,
    engineNotes: [],
    elapsedMs: null,
    approval: null,
  };
}

const isOpenTool = (item: ChatItem): item is ToolItem => item.kind === "tool" && item.status === "running" && item.approval === null;

/** The running call an approval belongs to: the first with its statement (and tool), else the last. */
function approvalTarget(items: readonly ChatItem[], request: ApprovalRequest): number {
  let last = -1;
  let matched = -1;
  items.forEach((item, index) => {
    if (!isOpenTool(item)) return;
    last = index;
    const sameSql = request.sql !== null && item.sql === request.sql;
    const sameTool = request.tool === null || item.tool === request.tool;
    if (matched === -1 && sameSql && sameTool) matched = index;
  });
  return matched !== -1 ? matched : last;
}

function applyApproval(state: ChatState, request: ApprovalRequest): ChatState {
  const approval: ApprovalState = { request, decision: "pending" };
  const target = approvalTarget(state.items, request);
  if (target === -1) {
    const item = newToolItem({ callId: request.id, tool: request.tool ?? "approval", agent: null, step: null, sql: request.sql, arguments: {} });
    return append(state, { ...item, approval } as NewItem);
  }
  const items = state.items.slice();
  items[target] = { ...(items[target] as ToolItem), approval };
  return { ...state, items };
}

type Finished = Extract<AgentEvent, { event: "toolCallFinished" }>["data"];

function applyFinished(state: ChatState, data: Finished): ChatState {
  return mapItems(state, (item) =>
    item.kind === "tool" && item.callId === data.id && item.status === "running"
      ? {
          ...item,
          status: data.isError ? "error" : "done",
          text: data.text,
          table: data.table ?? null,
          engineNotes: data.engineNotes ?? [],
          elapsedMs: data.elapsedMs ?? null,
          approval: cancelPending(item.approval),
        }
      : item,
  );
}

function applyDelta(state: ChatState, id: string, piece: string): ChatState {
  for (let i = state.items.length - 1; i >= 0; i--) {
    const item = state.items[i];
    if (item.kind === "assistant" && item.messageId === id) {
      const items = state.items.slice();
      items[i] = { ...item, text: item.text + piece };
      return { ...state, items };
    }
  }
  return append(state, { kind: "assistant", text: piece, messageId: id });
}

/** Applies one channel message of a turn; a message of a kind the page does not know changes nothing. */
export function applyAgentEvent(state: ChatState, message: AgentEvent): ChatState {
  switch (message.event) {
    case "sessionStarted": {
      const { mode, protocolVersion, tools } = message.data;
      return append(state, { kind: "session", mode, protocolVersion, tools });
    }
    case "delegateStarted": {
      const { mode, agent, version, protocol, model, tools } = message.data;
      return append(state, {
        kind: "session",
        mode,
        protocolVersion: "",
        tools,
        agent,
        agentVersion: version,
        agentProtocol: protocol,
        model,
      });
    }
    case "assistantText":
      return append(state, { kind: "assistant", text: message.data.text });
    case "assistantDelta":
      return applyDelta(state, message.data.id, message.data.text);
    case "toolCallStarted": {
      const { id, tool, arguments: args, sql, agent, step } = message.data;
      return append(state, newToolItem({ callId: id, tool, agent: agent ?? null, step: step ?? null, sql: sql ?? null, arguments: args }));
    }
    case "approvalRequested":
      return applyApproval(state, message.data.request);
    case "toolCallFinished":
      return applyFinished(state, message.data);
    case "notice":
      return append(state, { kind: "notice", text: message.data.message, tone: "warn" });
    default:
      return state;
  }
}

/** The turn ended or failed: nothing runs any more, and unanswered approvals are dismissed. */
function settleRunningCalls(state: ChatState): ChatState {
  const settled = mapItems(state, (item) =>
    item.kind === "tool" && item.status === "running"
      ? { ...item, status: "error", text: DID_NOT_FINISH, approval: cancelPending(item.approval) }
      : item,
  );
  return { ...settled, busy: false };
}

function endNotice(summary: TurnSummary): string | null {
  if (summary.stopped) return STOPPED_NOTICE;
  if (summary.stop.kind === "refused") return summary.stop.detail;
  if (summary.stop.kind === "maxTokens") return CUT_OFF_NOTICE;
  return null;
}

function finishTurn(state: ChatState, summary: TurnSummary): ChatState {
  let next = settleRunningCalls(state);
  const usage = summary.usage;
  if (usage && (usage.inputTokens !== null || usage.outputTokens !== null)) next = append(next, { kind: "usage", usage });
  const notice = endNotice(summary);
  if (notice !== null) next = append(next, { kind: "notice", text: notice, tone: "warn" });
  return next;
}

export function chatReducer(state: ChatState, action: ChatAction): ChatState {
  switch (action.type) {
    case "sent":
      return { ...append(state, { kind: "user", text: action.text }), busy: true };
    case "event":
      return applyAgentEvent(state, action.event);
    case "answered":
      return mapItems(state, (item) =>
        item.kind === "tool" && item.approval?.request.id === action.id && item.approval.decision === "pending"
          ? { ...item, approval: { ...item.approval, decision: action.decision } }
          : item,
      );
    case "finished":
      return finishTurn(state, action.summary);
    case "failed":
      return append(settleRunningCalls(state), { kind: "notice", text: action.error.message, tone: "error" });
    case "reset":
      return initialChatState;
  }
}
