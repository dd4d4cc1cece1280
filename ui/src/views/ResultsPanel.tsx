import type { RunState } from "../run/runState";

// Stand-in until the results panel exists. Props: the run to show and the Stop waiting action.
export interface ResultsPanelProps {
  run: RunState;
  onStopWaiting: () => void;
}

export function ResultsPanel({ run, onStopWaiting }: ResultsPanelProps) {
  const last = run.statements[run.statements.length - 1];
  return (
    <div className="flex h-full flex-col gap-2 overflow-auto bg-surface p-3" data-placeholder="results">
      {run.running ? (
        <button type="button" className="self-start rounded border border-line px-2" onClick={onStopWaiting}>
          Stop waiting
        </button>
      ) : null}
      {run.hostError ? <div className="selectable text-danger">{run.hostError.message}</div> : null}
      {last ? (
        <div className="selectable font-mono text-[12px]">
          {last.sql} — {last.status}
        </div>
      ) : (
        <div className="text-ink-muted">Results appear here.</div>
      )}
    </div>
  );
}
