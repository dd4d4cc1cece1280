import { useEffect, useState } from "react";
import { useBackend } from "../backend/context";
import type { LibraryDocument } from "../backend/types";
import { toUiError } from "../backend/uiError";

export type LibraryDocumentState =
  | { key: string; status: "loading" }
  | { key: string; status: "loaded"; document: LibraryDocument }
  | { key: string; status: "error"; message: string };

/** The entry chosen in the list: its key, unique within the index, and its id. */
export interface LibrarySelection {
  key: string;
  id: string;
}

/**
 * The selected entry's document: asked for by its id whenever the selection changes (also to
 * another entry of the same id); a superseded answer is dropped.
 */
export function useLibraryDocument(selection: LibrarySelection | null): LibraryDocumentState | null {
  const client = useBackend();
  const [received, setReceived] = useState<LibraryDocumentState | null>(null);
  const key = selection?.key ?? null;
  const id = selection?.id ?? null;

  useEffect(() => {
    if (key === null || id === null) return;
    let current = true;
    client.library.document(id).then(
      (document) => current && setReceived({ key, status: "loaded", document }),
      (failure) => current && setReceived({ key, status: "error", message: toUiError(failure).message }),
    );
    return () => {
      current = false;
    };
  }, [client, key, id]);

  if (key === null) return null;
  if (received?.key === key) return received;
  return { key, status: "loading" };
}
