import { hasChartFence } from "../../markdown/fences";
import type { AssistantItem, ChatItem, ChatState, NoticeItem, SessionItem, ToolItem, TurnUsage, UserItem, UsageItem } from "../model/chatTypes";

// Turns the conversation's flat items into what the chat shows: per turn the user's message, a
// steps block gathering the tool calls and interim notes, the result cards of the last step that
// returned rows, the answer and the usage.

export type Step =
  | { kind: "call"; key: string; item: ToolItem }
  | { kind: "note"; key: string; text: string; tables: ToolItem[] };

export interface StepsBlockData {
  kind: "steps";
  key: string;
  steps: Step[];
  calls: number;
  active: boolean;
  waiting: boolean;
  running: ToolItem | null;
  usage: TurnUsage | null;
}

export type ConversationBlock =
  | { kind: "item"; key: string; item: UserItem | SessionItem | NoticeItem }
  | StepsBlockData
  | { kind: "result"; key: string; item: ToolItem }
  | { kind: "answer"; key: string; text: string; tables: ToolItem[] }
  | { kind: "usage"; key: string; usage: TurnUsage };

const isBlank = (text: string) => text.trim() === "";
const hasColumns = (item: ToolItem) => item.table !== null && item.table.columns.length > 0;
/** A call that ended in error without an approval: neither shown nor counted. */
const isHiddenFailure = (item: ToolItem) => item.status === "error" && item.approval === null;

function splitTurns(items: readonly ChatItem[]): ChatItem[][] {
  const turns: ChatItem[][] = [];
  for (const item of items) {
    if (item.kind === "user" || turns.length === 0) turns.push([]);
    turns[turns.length - 1].push(item);
  }
  return turns;
}

/** The index of the turn's answer, or -1: while active, only text written after the last tool call. */
function answerIndex(turn: readonly ChatItem[], active: boolean): number {
  let lastText = -1;
  let lastTool = -1;
  turn.forEach((item, i) => {
    if (item.kind === "assistant" && !isBlank(item.text)) lastText = i;
    if (item.kind === "tool") lastTool = i;
  });
  if (lastText > lastTool) return lastText;
  return active ? -1 : lastText;
}

/** The result cards: the last call that returned rows with a statement, and up to four of its step. */
function resultCards(turn: readonly ChatItem[]): ToolItem[] {
  const withRows = turn.filter(
    (item): item is ToolItem => item.kind === "tool" && item.sql !== null && item.status === "done" && hasColumns(item) && item.table!.rows.length > 0,
  );
  const last = withRows.at(-1);
  if (!last) return [];
  if (last.step === null) return [last];
  return withRows.filter((item) => item.step === last.step).slice(-4);
}

function layoutTurn(turn: readonly ChatItem[], active: boolean, resultSets: ToolItem[], out: ConversationBlock[]) {
  const answerAt = answerIndex(turn, active);
  const lastTool = turn.reduce((last, item, i) => (item.kind === "tool" ? i : last), -1);
  const cards = resultCards(turn);
  let steps: StepsBlockData | null = null;
  let usage: UsageItem | null = null;
  let heldAnswer: AssistantItem | null = null;
  let answerPosition = -1;

  const addStep = (step: Step) => {
    if (!steps) {
      steps = { kind: "steps", key: `steps-${step.key}`, steps: [], calls: 0, active, waiting: false, running: null, usage: null };
      out.push(steps);
    }
    steps.steps.push(step);
    if (step.kind !== "call") return;
    steps.calls += 1;
    if (step.item.approval?.decision === "pending") steps.waiting = true;
    if (step.item.status === "running") steps.running = step.item;
  };

  const emitAnswer = (answer: AssistantItem) => {
    answerPosition = out.length;
    if (!hasChartFence(answer.text)) {
      for (const card of cards) out.push({ kind: "result", key: `result-${card.key}`, item: card });
    }
    out.push({ kind: "answer", key: answer.key, text: answer.text, tables: [...resultSets] });
  };

  turn.forEach((item, i) => {
    switch (item.kind) {
      case "tool":
        if (item.status === "done" && hasColumns(item)) resultSets.push(item);
        if (!isHiddenFailure(item)) addStep({ kind: "call", key: item.key, item });
        return;
      case "usage":
        usage = item;
        return;
      case "assistant":
        if (isBlank(item.text)) return;
        if (i === answerAt) {
          if (i < lastTool) heldAnswer = item;
          else emitAnswer(item);
        } else {
          addStep({ kind: "note", key: item.key, text: item.text, tables: [...resultSets] });
        }
        return;
      default:
        out.push({ kind: "item", key: item.key, item });
    }
  });

  if (heldAnswer) emitAnswer(heldAnswer);
  if (answerPosition === -1 && cards.length > 0) {
    const at = steps ? out.indexOf(steps) + 1 : out.length;
    out.splice(at, 0, ...cards.map((card): ConversationBlock => ({ kind: "result", key: `result-${card.key}`, item: card })));
  }
  const heldUsage = usage as UsageItem | null;
  if (heldUsage) {
    const stepsBlock = steps as StepsBlockData | null;
    if (stepsBlock) stepsBlock.usage = heldUsage.usage;
    else out.splice(answerPosition === -1 ? out.length : answerPosition, 0, { kind: "usage", key: heldUsage.key, usage: heldUsage.usage });
  }
}

/** The conversation's blocks, in the order shown. */
export function layoutConversation(state: ChatState): ConversationBlock[] {
  const turns = splitTurns(state.items);
  const resultSets: ToolItem[] = [];
  const out: ConversationBlock[] = [];
  turns.forEach((turn, i) => layoutTurn(turn, state.busy && i === turns.length - 1, resultSets, out));
  return out;
}
