import type { ApprovalDecision } from "../../backend/types";
import type { ApprovalState } from "../model/chatTypes";
import { approvalOutcomeTexts } from "./turnTexts";

export interface ApprovalCardProps {
  approval: ApprovalState;
  onAnswer: (approvalId: string, decision: ApprovalDecision) => void;
}

const firstLine = (text: string) => text.split(/\r?\n/, 1)[0];

/** A statement the engine holds back: approve or decline it, or, once decided, what was decided. */
export function ApprovalCard({ approval, onAnswer }: ApprovalCardProps) {
  const { request, decision } = approval;
  if (decision !== "pending") {
    return (
      <div role="status" className="bg-surface px-2 py-1 text-ink-muted">
        {approvalOutcomeTexts[decision]}
      </div>
    );
  }
  return (
    <div role="alertdialog" aria-label="Approval needed" className="flex flex-col gap-2 bg-warn/10 p-2">
      <div className="font-bold">{firstLine(request.message)}</div>
      <div className="text-ink-muted">
        The engine will not run this until you decide.
        {request.queryClass ? ` It classed the statement as ${request.queryClass}.` : ""}
      </div>
      <pre className="selectable m-0 max-h-48 overflow-auto rounded border border-line bg-surface p-2 font-mono text-[12px] break-words whitespace-pre-wrap">
        {request.sql ?? request.message}
      </pre>
      <div className="flex justify-end gap-2">
        <button type="button" className="h-7 rounded border border-line bg-surface px-3 hover:bg-surface-sunken" onClick={() => onAnswer(request.id, "decline")}>
          Decline
        </button>
        <button type="button" className="h-7 rounded bg-brand px-3 font-bold text-on-brand hover:bg-brand-dark" onClick={() => onAnswer(request.id, "accept")}>
          Approve and run
        </button>
      </div>
    </div>
  );
}
