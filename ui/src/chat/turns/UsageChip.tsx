import type { TurnUsage } from "../model/chatTypes";
import { usageText, usageTooltip } from "./turnTexts";

/** The turn's token counts, with what they mean as the tooltip; nothing when none were reported. */
export function UsageChip({ usage }: { usage: TurnUsage }) {
  const text = usageText(usage);
  if (text === "") return null;
  return (
    <span className="selectable shrink-0 text-[12px] text-ink-muted tabular-nums" title={usageTooltip(usage)} data-usage>
      {text}
    </span>
  );
}
