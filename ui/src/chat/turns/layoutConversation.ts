import { hasChartFence } from "../../markdown/fences";
import type { ChatItem, ChatState, NoticeItem, SessionItem, ToolItem, TurnUsage, UserItem, UsageItem } from "../model/chatTypes";

// Turns the conversation's flat items into what the chat shows: per turn the user's message, a
// steps block gathering the tool calls and interim notes, the result cards of the last step that
// returned rows, the answer and the usage. Two passes: readTurn sorts a turn's items into its
// parts, layoutTurn puts the parts in the order shown.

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

export type ItemBlock = { kind: "item"; key: string; item: UserItem | SessionItem | NoticeItem };
export type AnswerBlock = { kind: "answer"; key: string; text: string; tables: ToolItem[]; finished: boolean };

export type ConversationBlock =
  | ItemBlock
  | StepsBlockData
  | { kind: "result"; key: string; item: ToolItem }
  | AnswerBlock
  | { kind: "usage"; key: string; usage: TurnUsage };

/** A turn sorted into what it shows. Items keep their place relative to the steps and the answer. */
export interface TurnParts {
  /** Items before the first step: the user's message, a session start, notices. */
  head: ItemBlock[];
  /** The calls and notes, or null when the turn has none to show. */
  steps: StepsBlockData | null;
  /** Items after the first step and before the answer (every later item when nothing answers yet). */
  during: ItemBlock[];
  /** The result cards to show: none when the answer draws a chart. */
  cards: ToolItem[];
  answer: AnswerBlock | null;
  /** Items written after the answer. */
  after: ItemBlock[];
  usage: UsageItem | null;
}

const isBlank = (text: string) => text.trim() === "";
const hasColumns = (item: ToolItem) => item.table !== null && item.table.columns.length > 0;
const hasRows = (item: ToolItem) => item.table !== null && item.table.columns.length > 0 && item.table.rows.length > 0;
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
  const withRows = turn.filter((item): item is ToolItem => item.kind === "tool" && item.sql !== null && item.status === "done" && hasRows(item));
  const last = withRows.at(-1);
  if (!last) return [];
  if (last.step === null) return [last];
  return withRows.filter((item) => item.step === last.step).slice(-4);
}

function stepsBlock(steps: readonly Step[], active: boolean): StepsBlockData | null {
  if (steps.length === 0) return null;
  const calls = steps.flatMap((step) => (step.kind === "call" ? [step.item] : []));
  return {
    kind: "steps",
    key: `steps-${steps[0].key}`,
    steps: [...steps],
    calls: calls.length,
    active,
    waiting: calls.some((call) => call.approval?.decision === "pending"),
    running: calls.findLast((call) => call.status === "running") ?? null,
    usage: null,
  };
}

/**
 * Reads one turn into its parts. `earlier` holds the tables of the turns before; notes and the
 * answer carry those and the ones their own turn returned before them (an answer written before a
 * later call still sees that call's table). Returns the parts and the tables up to the turn's end.
 */
export function readTurn(turn: readonly ChatItem[], active: boolean, earlier: readonly ToolItem[]): { parts: TurnParts; tables: ToolItem[] } {
  const answerAt = answerIndex(turn, active);
  const lastTool = turn.findLastIndex((item) => item.kind === "tool");
  // Where the answer stands among the items: in place, or after them all when calls followed it.
  const answerPlace = answerAt === -1 || answerAt < lastTool ? turn.length : answerAt;
  const tables = [...earlier];
  const steps: Step[] = [];
  const placed: { at: number; block: ItemBlock }[] = [];
  let firstStep = -1;
  let usage: UsageItem | null = null;

  for (const [i, item] of turn.entries()) {
    let step: Step | null = null;
    switch (item.kind) {
      case "tool":
        if (item.status === "done" && hasColumns(item)) tables.push(item);
        if (!isHiddenFailure(item)) step = { kind: "call", key: item.key, item };
        break;
      case "usage":
        usage = item;
        break;
      case "assistant":
        if (i !== answerAt && !isBlank(item.text)) step = { kind: "note", key: item.key, text: item.text, tables: [...tables] };
        break;
      default:
        placed.push({ at: i, block: { kind: "item", key: item.key, item } });
    }
    if (!step) continue;
    if (firstStep === -1) firstStep = i;
    steps.push(step);
  }

  const answerItem = turn[answerAt];
  const answer: AnswerBlock | null =
    answerItem?.kind === "assistant"
      ? { kind: "answer", key: answerItem.key, text: answerItem.text, tables: [...tables], finished: !active }
      : null;
  const inHead = ({ at }: { at: number }) => (firstStep === -1 ? at < answerPlace : at < firstStep);
  const parts: TurnParts = {
    head: placed.filter(inHead).map((p) => p.block),
    steps: stepsBlock(steps, active),
    during: placed.filter((p) => !inHead(p) && p.at < answerPlace).map((p) => p.block),
    cards: answer && hasChartFence(answer.text) ? [] : resultCards(turn),
    answer,
    after: placed.filter((p) => !inHead(p) && p.at > answerPlace).map((p) => p.block),
    usage,
  };
  return { parts, tables };
}

/**
 * The order a turn is shown in, stated once: the items before its steps; the steps, carrying the
 * usage; the result cards right after the steps when nothing answers yet; the items that came
 * during the steps; the usage on its own when there are no steps; the cards leading into the
 * answer; the answer; the items after it.
 */
export function layoutTurn({ head, steps, during, cards, answer, after, usage }: TurnParts): ConversationBlock[] {
  const cardBlocks = cards.map((item): ConversationBlock => ({ kind: "result", key: `result-${item.key}`, item }));
  const usageBlock: ConversationBlock[] = usage && !steps ? [{ kind: "usage", key: usage.key, usage: usage.usage }] : [];
  return [
    ...head,
    ...(steps ? [{ ...steps, usage: usage?.usage ?? null }] : []),
    ...(answer ? [] : cardBlocks),
    ...during,
    ...usageBlock,
    ...(answer ? [...cardBlocks, answer] : []),
    ...after,
  ];
}

/** The conversation's blocks, in the order shown. */
export function layoutConversation(state: ChatState): ConversationBlock[] {
  const turns = splitTurns(state.items);
  let tables: ToolItem[] = [];
  return turns.flatMap((turn, i) => {
    const read = readTurn(turn, state.busy && i === turns.length - 1, tables);
    tables = read.tables;
    return layoutTurn(read.parts);
  });
}
