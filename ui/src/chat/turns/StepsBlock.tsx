import { useState, type ReactNode } from "react";
import type { ApprovalDecision } from "../../backend/types";
import { ChevronDownIcon, ChevronRightIcon, Spinner, WarningIcon } from "../../theme/icons";
import type { Step, StepsBlockData } from "./layoutConversation";
import { ToolCallRow } from "./ToolCallRow";
import { stepsLabel } from "./turnTexts";
import { UsageChip } from "./UsageChip";

export interface StepsBlockProps {
  block: StepsBlockData;
  onOpenInEditor: (sql: string) => void;
  onAnswer: (approvalId: string, decision: ApprovalDecision) => void;
  renderNote: (note: Extract<Step, { kind: "note" }>) => ReactNode;
}

function StateIcon({ block, open }: { block: StepsBlockData; open: boolean }) {
  if (block.active && block.waiting) return <WarningIcon className="text-warn" />;
  if (block.active) return <Spinner />;
  return open ? <ChevronDownIcon /> : <ChevronRightIcon />;
}

/**
 * A turn's tool calls and interim notes under one header. It opens by itself while the turn runs,
 * closes when it ends unless the user chose, and stays open while an approval waits.
 */
export function StepsBlock({ block, onOpenInEditor, onAnswer, renderNote }: StepsBlockProps) {
  const [choice, setChoice] = useState<boolean | null>(null);
  const open = block.waiting || (choice ?? block.active);
  return (
    <div data-steps={block.active ? "active" : "ended"}>
      <div className="flex items-center gap-3">
        <button
          type="button"
          aria-expanded={open}
          onClick={() => setChoice(!open)}
          className="flex h-6 min-w-0 items-center gap-1.5 rounded px-1 text-ink-muted hover:bg-surface-sunken"
        >
          <StateIcon block={block} open={open} />
          <span className="min-w-0 truncate">{stepsLabel(block)}</span>
          {block.active ? open ? <ChevronDownIcon /> : <ChevronRightIcon /> : null}
        </button>
        <span className="flex-1" />
        {block.usage ? <UsageChip usage={block.usage} /> : null}
      </div>
      {open ? (
        <div className="ml-[9px] flex flex-col gap-0.5 border-l border-line pl-3">
          {block.steps.map((step) =>
            step.kind === "call" ? (
              <ToolCallRow key={step.key} item={step.item} onOpenInEditor={onOpenInEditor} onAnswer={onAnswer} />
            ) : (
              <div key={step.key} className="py-1 text-ink-muted">
                {renderNote(step)}
              </div>
            ),
          )}
        </div>
      ) : null}
    </div>
  );
}
