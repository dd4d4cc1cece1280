import { useEffect, useState } from "react";
import type { RunState, StatementResult } from "../run/runState";
import { Spinner } from "../theme/icons";
import { finishedStatusText, progressText } from "./panelLogic";

export const RUN_TIMER_TICK_MS = 100;

/** Seconds since it was first shown, with one decimal, ticking every 100 ms. */
export function RunTimer() {
  const [started] = useState(() => performance.now());
  const [now, setNow] = useState(started);
  useEffect(() => {
    const tick = setInterval(() => setNow(performance.now()), RUN_TIMER_TICK_MS);
    return () => clearInterval(tick);
  }, []);
  return <span className="tabular-nums">{((now - started) / 1000).toFixed(1)} s</span>;
}

export interface RunStatusProps {
  run: RunState;
  shown: StatementResult | null;
  onStopWaiting: () => void;
}

/** The toolbar's right side: progress and Stop waiting while running, else the shown statement's outcome. */
export function RunStatus({ run, shown, onStopWaiting }: RunStatusProps) {
  if (run.running) {
    return (
      <span className="flex items-center gap-1.5 text-ink-muted">
        <Spinner />
        <span>
          {progressText(run)}
          <RunTimer />
        </span>
        <button
          type="button"
          title="Stops waiting for the result. The engine cannot cancel a statement, so it may still complete there."
          onClick={onStopWaiting}
          className="h-6 rounded border border-line bg-surface px-2 text-ink"
        >
          Stop waiting
        </button>
      </span>
    );
  }
  if (!shown) return null;
  if (shown.status === "failed") return <span className="text-danger">Failed</span>;
  if (shown.status === "abandoned") return <span className="text-warn">Stopped waiting</span>;
  return <span className="text-ink-muted tabular-nums">{finishedStatusText(shown)}</span>;
}
