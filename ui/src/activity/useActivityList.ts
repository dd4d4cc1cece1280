import { useEffect, useState } from "react";
import { useBackend } from "../backend/context";
import type { ActivityList } from "../backend/types";
import { toUiError } from "../backend/uiError";

const LIMIT = 1000;

export interface ActivityLoad {
  list: ActivityList | null;
  error: string | null;
  loading: boolean;
}

/** Loads the activity list whenever `loadKey` changes; only the newest load counts. */
export function useActivityList(loadKey: string): ActivityLoad {
  const client = useBackend();
  const [list, setList] = useState<ActivityList | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [completed, setCompleted] = useState<string | null>(null);

  useEffect(() => {
    // Cleared when a newer load starts: a superseded answer or failure changes nothing.
    let current = true;
    client.activity(LIMIT).then(
      (answer) => {
        if (!current) return;
        setList(answer);
        setError(null);
        setCompleted(loadKey);
      },
      (failure) => {
        if (!current) return;
        setError(toUiError(failure).message);
        setCompleted(loadKey);
      },
    );
    return () => {
      current = false;
    };
  }, [client, loadKey]);

  return { list, error, loading: completed !== loadKey };
}
