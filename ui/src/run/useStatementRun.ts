import { useCallback, useEffect, useReducer, useRef } from "react";
import { toUiError, useBackend, type BackendClient, type RunSummary } from "../backend";
import { initialRunState, newRunId, runReducer, type QueryEvent, type RunState } from "./runState";

export interface StatementRun {
  state: RunState;
  /** Runs `sql` unchanged; resolves with the summary, or null when the run call failed. Never rejects. */
  run(sql: string): Promise<RunSummary | null>;
  /** Asks the backend to stop waiting for the current run; does nothing when none is going. */
  stopWaiting(): void;
}

/** How long received messages gather before they reach the state together. */
export const MESSAGE_FLUSH_MS = 50;

/** The statement run hook over the page's backend client. */
export function useStatementRun(): StatementRun {
  return useStatementRunWith(useBackend());
}

/**
 * The statement run hook over a given client; `makeRunId` lets tests fix the ids.
 * Channel messages are folded in order, but applied together at most every 50 ms:
 * a large result arrives as thousands of row batches, and drawing the page once
 * per batch would cost far more than the rows themselves.
 */
export function useStatementRunWith(client: BackendClient, makeRunId: () => string = newRunId): StatementRun {
  const [state, dispatch] = useReducer(runReducer, initialRunState);
  const current = useRef<string | null>(null);
  const latest = useRef({ client, makeRunId });
  latest.current = { client, makeRunId };
  const queue = useRef<{ runId: string; events: QueryEvent[] } | null>(null);
  const scheduled = useRef<ReturnType<typeof setTimeout> | null>(null);

  const flush = useCallback(() => {
    if (scheduled.current !== null) {
      clearTimeout(scheduled.current);
      scheduled.current = null;
    }
    const pending = queue.current;
    queue.current = null;
    if (pending) dispatch({ type: "events", runId: pending.runId, events: pending.events });
  }, []);

  const receive = useCallback(
    (runId: string, message: QueryEvent) => {
      if (queue.current && queue.current.runId !== runId) flush();
      if (!queue.current) queue.current = { runId, events: [] };
      queue.current.events.push(message);
      if (scheduled.current === null) scheduled.current = setTimeout(flush, MESSAGE_FLUSH_MS);
    },
    [flush],
  );

  useEffect(() => flush, [flush]);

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

  return { state, run, stopWaiting };
}
