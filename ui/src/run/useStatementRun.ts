import { useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useRef } from "react";
import { toUiError, useBackend, type BackendClient, type RunSummary } from "../backend";
import { initialRunState, newRunId, releaseRows, runReducer, type QueryEvent, type RunState } from "./runState";

export interface StatementRun {
  state: RunState;
  /** Runs `sql` unchanged; resolves with the summary, or null when the run call failed. Never rejects. */
  run(sql: string): Promise<RunSummary | null>;
  /** Asks the backend to stop waiting for the current run; does nothing when none is going. */
  stopWaiting(): void;
}

/** How long received messages gather, at least and at most, before they reach the state together. */
export const MESSAGE_FLUSH_MS = { min: 50, max: 400 } as const;

/** The page spends at most about a fifth of its time drawing arriving results. */
const DRAW_SHARE = 5;

/** The statement run hook over the page's backend client. */
export function useStatementRun(): StatementRun {
  return useStatementRunWith(useBackend());
}

/**
 * The statement run hook over a given client; `makeRunId` lets tests fix the ids.
 * Channel messages are folded in order, but applied together every 50 ms or more:
 * a large result arrives as thousands of row batches, and drawing the page once
 * per batch would cost far more than the rows themselves. The gap grows with the
 * time the last drawing took, so scrolling stays smooth while a huge result streams.
 */
export function useStatementRunWith(client: BackendClient, makeRunId: () => string = newRunId): StatementRun {
  const [state, dispatch] = useReducer(runReducer, initialRunState);
  const current = useRef<string | null>(null);
  const latest = useRef({ client, makeRunId });
  latest.current = { client, makeRunId };
  const queue = useRef<{ runId: string; events: QueryEvent[] } | null>(null);
  const scheduled = useRef<ReturnType<typeof setTimeout> | null>(null);
  const flushedAt = useRef<number | null>(null);
  const gap = useRef<number>(MESSAGE_FLUSH_MS.min);

  const flush = useCallback(() => {
    if (scheduled.current !== null) {
      clearTimeout(scheduled.current);
      scheduled.current = null;
    }
    const pending = queue.current;
    queue.current = null;
    if (!pending) return;
    flushedAt.current = performance.now();
    dispatch({ type: "events", runId: pending.runId, events: pending.events });
  }, []);

  useLayoutEffect(() => {
    if (flushedAt.current === null) return;
    const drawMs = performance.now() - flushedAt.current;
    flushedAt.current = null;
    gap.current = Math.min(MESSAGE_FLUSH_MS.max, Math.max(MESSAGE_FLUSH_MS.min, drawMs * DRAW_SHARE));
  }, [state]);

  const receive = useCallback(
    (runId: string, message: QueryEvent) => {
      if (queue.current && queue.current.runId !== runId) flush();
      if (!queue.current) queue.current = { runId, events: [] };
      queue.current.events.push(message);
      if (scheduled.current === null) scheduled.current = setTimeout(flush, gap.current);
    },
    [flush],
  );

  useEffect(() => flush, [flush]);

  // Once a new run is shown, the last run's rows go. Left to the page's collector, a large
  // result could still take its memory while much of the next one arrives.
  const shown = useRef<RunState>(state);
  useEffect(() => {
    const previous = shown.current;
    shown.current = state;
    if (previous.runId !== state.runId) releaseRows(previous);
  }, [state]);

  const run = useCallback(
    async (sql: string): Promise<RunSummary | null> => {
      const runId = latest.current.makeRunId();
      current.current = runId;
      flush();
      dispatch({ type: "start", runId });
      try {
        const summary = await latest.current.client.runQuery(runId, sql, (message) =>
          receive(runId, message as QueryEvent),
        );
        flush();
        dispatch({ type: "finish", runId, summary });
        return summary;
      } catch (failure) {
        flush();
        dispatch({ type: "fail", runId, error: toUiError(failure) });
        return null;
      } finally {
        if (current.current === runId) current.current = null;
      }
    },
    [flush, receive],
  );

  const stopWaiting = useCallback(() => {
    const runId = current.current;
    if (runId === null) return;
    try {
      latest.current.client.abandonQuery(runId).catch(() => undefined);
    } catch {
      // Its outcome is shown by the run's own end, not here.
    }
  }, []);

  return useMemo(() => ({ state, run, stopWaiting }), [state, run, stopWaiting]);
}
