import type { ApprovalDecision } from "../../backend/types";
import { MarkdownView } from "../../markdown/MarkdownView";
import { ResultCard } from "../results";
import type { ToolItem } from "../model/chatTypes";
import type { ConversationBlock } from "./layoutConversation";
import { StepsBlock } from "./StepsBlock";
import { UsageChip } from "./UsageChip";

export interface TurnActions {
  onOpenInEditor: (sql: string) => void;
  onShowTable: (item: ToolItem) => void;
  onAnswer: (approvalId: string, decision: ApprovalDecision) => void;
  /** Called when more of a text was put on the page after it arrived (the log follows it). */
  onGrow: () => void;
}

type TurnBlock = Exclude<ConversationBlock, { kind: "item" }>;

/** A block of a turn's work: the steps, a result card, the answer or the usage. */
export function TurnBlockView({ block, actions }: { block: TurnBlock; actions: TurnActions }) {
  const { onOpenInEditor, onShowTable, onAnswer, onGrow } = actions;
  switch (block.kind) {
    case "steps":
      return (
        <StepsBlock
          block={block}
          onOpenInEditor={onOpenInEditor}
          onAnswer={onAnswer}
          renderNote={(note) => (
            <MarkdownView
              text={note.text}
              finished={!block.active}
              onOpenInEditor={onOpenInEditor}
              charts={{ tables: note.tables, onShowTable }}
              onGrow={onGrow}
            />
          )}
        />
      );
    case "result": {
      const { item } = block;
      if (!item.table) return null;
      return (
        <ResultCard
          columns={item.table.columns}
          rows={item.table.rows}
          totalRows={item.table.totalRows}
          sql={item.sql}
          onOpenInEditor={onOpenInEditor}
          onOpenGrid={() => onShowTable(item)}
        />
      );
    }
    case "answer":
      return (
        <div data-answer>
          <MarkdownView
            text={block.text}
            finished={block.finished}
            onOpenInEditor={onOpenInEditor}
            charts={{ tables: block.tables, onShowTable }}
            onGrow={onGrow}
          />
        </div>
      );
    case "usage":
      return (
        <div className="flex h-6 items-center">
          <UsageChip usage={block.usage} />
        </div>
      );
  }
}
