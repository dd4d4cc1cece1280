import type { Notice } from "../backend";
import type { RunState, StatementResult } from "../run/runState";
import { CheckIcon, ErrorIcon, Spinner, StopIcon, WarningIcon } from "../theme/icons";
import { CollapsibleText } from "./CollapsibleText";
import { errorCodeLine, noRowsWithNotices, noticeLabel, statementStatusText } from "./panelLogic";

export const STOPPED_WAITING_TEXT =
  "You stopped waiting. The engine cannot cancel a statement, so it may still be running there, and a statement that changes something may still complete. Restart the engine to stop it for certain.";

/** The Messages list: the host error, every statement's outcome, and the stopped-waiting note. */
export function RunMessages({ run }: { run: RunState }) {
  if (run.statements.length === 0 && !run.hostError) {
    return <p className="px-3 py-2 text-[12px] text-ink-muted">Nothing to report yet.</p>;
  }
  return (
    <div className="selectable h-full space-y-3 overflow-auto px-3 py-2">
      {run.hostError ? (
        <div className="flex items-start gap-2 text-danger">
          <ErrorIcon className="mt-0.5" />
          <span>{run.hostError.message}</span>
        </div>
      ) : null}
      {run.statements.map((statement, i) => (
        <StatementEntry key={i} statement={statement} />
      ))}
      {run.summary?.abandoned ? (
        <p className="flex items-start gap-2 text-warn">
          <WarningIcon className="mt-0.5" />
          <span>{STOPPED_WAITING_TEXT}</span>
        </p>
      ) : null}
    </div>
  );
}

function StatusIcon({ statement }: { statement: StatementResult }) {
  switch (statement.status) {
    case "running":
      return <Spinner className="text-ink-muted" />;
    case "failed":
      return <ErrorIcon className="text-danger" />;
    case "abandoned":
      return <StopIcon className="text-warn" />;
    case "done":
      return noRowsWithNotices(statement) ? <WarningIcon className="text-warn" /> : <CheckIcon className="text-ok" />;
  }
}

/** One statement of the Messages list. */
export function StatementEntry({ statement }: { statement: StatementResult }) {
  const codeLine = statement.error ? errorCodeLine(statement.error.severity, statement.error.code) : "";
  return (
    <div>
      <div className="flex items-start gap-2.5">
        <span className="mt-0.5 shrink-0">
          <StatusIcon statement={statement} />
        </span>
        <div className="min-w-0">
          <div className="truncate font-mono text-[12px]" title={statement.sql}>
            {statement.sql.replace(/\s+/g, " ")}
          </div>
          <div className="text-ink-muted">{statementStatusText(statement)}</div>
        </div>
      </div>
      <div className="space-y-2 pl-6">
        {statement.error ? (
          <div>
            <pre className="font-mono text-[12px] break-words whitespace-pre-wrap text-danger">{statement.error.message.trim()}</pre>
            {codeLine ? <div className="text-[11px] text-ink-muted">{codeLine}</div> : null}
          </div>
        ) : null}
        {noRowsWithNotices(statement) ? (
          <p className="text-warn">
            No rows came back, and the provider answered with the message below. That can mean nothing matched, as when
            you look up something that does not exist, or that the call did not succeed.
          </p>
        ) : null}
        {statement.notices.map((notice, i) => (
          <NoticeBlock key={i} notice={notice} />
        ))}
        {statement.engineLog.length > 0 ? (
          <CollapsibleText label="Engine output" text={statement.engineLog.join("\n")} tone="muted" />
        ) : null}
      </div>
    </div>
  );
}

/** One engine notice, collapsed when long. */
export function NoticeBlock({ notice }: { notice: Notice }) {
  const text = notice.detail !== null ? notice.detail.trim() : notice.message;
  return <CollapsibleText label={noticeLabel(notice.severity, notice.code)} text={text} tone="warn" />;
}
