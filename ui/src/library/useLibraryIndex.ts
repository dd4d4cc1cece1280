import { useCallback, useEffect, useMemo, useState } from "react";
import { useBackend } from "../backend/context";
import type { LibraryIndex } from "../backend/types";
import { toUiError } from "../backend/uiError";

/** The query library's index as the frame holds it for the library view and the chat's suggestions. */
export interface LibrarySource {
  /** Null until the first answer. */
  index: LibraryIndex | null;
  error: string | null;
  loading: boolean;
  /** Asks the backend again, past its fresh copy. */
  refresh: () => void;
}

/** Loads the index once at start and again on each refresh; only the newest request counts. */
export function useLibraryIndex(): LibrarySource {
  const client = useBackend();
  const [request, setRequest] = useState(0);
  const [completed, setCompleted] = useState(-1);
  const [index, setIndex] = useState<LibraryIndex | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    // Cleared when a newer request starts: a superseded answer, failure or completion changes nothing.
    let current = true;
    client.library.index(request > 0).then(
      (answer) => {
        if (!current) return;
        setIndex(answer);
        setError(null);
        setCompleted(request);
      },
      (failure) => {
        if (!current) return;
        setError(toUiError(failure).message);
        setCompleted(request);
      },
    );
    return () => {
      current = false;
    };
  }, [client, request]);

  const refresh = useCallback(() => setRequest((n) => n + 1), []);
  const loading = request !== completed;
  return useMemo(() => ({ index, error, loading, refresh }), [index, error, loading, refresh]);
}
