import { useCallback, useReducer, useRef } from "react";
import { toUiError, useBackend, type BackendClient, type RunSummary } from "../backend";
import { initialRunState, newRunId, runReducer, type QueryEvent, type RunState } from "./runState";

export interface StatementRun {
  state: RunState;
  /** Runs `sql` unchanged; resolves with the summary, or null when the run call failed. Never rejects. */
  run(sql: string): Promise<RunSummary | null>;
  /** Asks the backend to stop waiting for the current run; does nothing when none is going. */
  stopWaiting(): void;
}

/** The statement run hook over the page's backend client. */
export function useStatementRun(): StatementRun {
  return useStatementRunWith(useBackend());
}

/** The statement run hook over a given client; `makeRunId` lets tests fix the ids. */
export function useStatementRunWith(client: BackendClient, makeRunId: () => string = newRunId): StatementRun {
  const [state, dispatch] = useReducer(runReducer, initialRunState);
  const current = useRef<string | null>(null);
  const latest = useRef({ client, makeRunId });
  latest.current = { client, makeRunId };

  const run = useCallback(async (sql: string): Promise<RunSummary | null> => {
    const runId = latest.current.makeRunId();
    current.current = runId;
    dispatch({ type: "start", runId });
    try {
      const summary = await latest.current.client.runQuery(runId, sql, (message) =>
        dispatch({ type: "event", runId, event: message as QueryEvent }),
      );
      dispatch({ type: "finish", runId, summary });
      return summary;
    } catch (failure) {
      dispatch({ type: "fail", runId, error: toUiError(failure) });
      return null;
    } finally {
      if (current.current === runId) current.current = null;
    }
  }, []);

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
