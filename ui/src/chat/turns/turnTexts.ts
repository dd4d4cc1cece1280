import type { TurnUsage } from "../model/chatTypes";
import { toolLabel } from "../model/chatVocabulary";
import type { StepsBlockData } from "./layoutConversation";

// The words of a turn's blocks: the steps header, the token usage and the outcome of an approval.

export const approvalOutcomeTexts = {
  accept: "You approved this.",
  decline: "You declined this.",
  cancel: "This prompt was dismissed without an answer.",
} as const;

/** The steps block's header: what runs while the turn is active, else how many steps it took. */
export function stepsLabel(block: Pick<StepsBlockData, "active" | "running" | "calls">): string {
  if (block.active) return block.running ? `Working: ${toolLabel(block.running.tool)}` : "Working";
  if (block.calls === 0) return "Notes";
  return block.calls === 1 ? "1 step" : `${block.calls} steps`;
}

const grouped = (n: number) => n.toLocaleString("en-US");

/** "1,200 tokens in (300 cached), 45 out", or less when the provider reported less; empty for nothing. */
export function usageText({ inputTokens: tokensIn, outputTokens: tokensOut, cachedInputTokens: cached }: TurnUsage): string {
  const cachedPart = tokensIn !== null && cached !== null && cached > 0 ? ` (${grouped(cached)} cached)` : "";
  if (tokensIn !== null && tokensOut !== null) return `${grouped(tokensIn)} tokens in${cachedPart}, ${grouped(tokensOut)} out`;
  if (tokensOut !== null) return `${grouped(tokensOut)} tokens out`;
  if (tokensIn !== null) return `${grouped(tokensIn)} tokens in${cachedPart}`;
  return "";
}

export function usageTooltip(usage: TurnUsage): string {
  const base =
    "What the model was sent and what it wrote in this turn, as the provider counted it, added up over every call to the model. Each call sends the conversation so far again.";
  const cached = usage.cachedInputTokens ?? 0;
  return cached > 0
    ? `${base} Cached tokens are part of the tokens in: the provider had seen them before and read them from its cache.`
    : base;
}
