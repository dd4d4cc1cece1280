import { useEffect, useState } from "react";
import { useBackend } from "../backend/context";
import type { LibraryDocument } from "../backend/types";
import { toUiError } from "../backend/uiError";

export type LibraryDocumentState =
  | { id: string; status: "loading" }
  | { id: string; status: "loaded"; document: LibraryDocument }
  | { id: string; status: "error"; message: string };

/** The selected entry's document: asked for whenever the selection changes; a superseded answer is dropped. */
export function useLibraryDocument(selectedId: string | null): LibraryDocumentState | null {
  const client = useBackend();
  const [received, setReceived] = useState<LibraryDocumentState | null>(null);

  useEffect(() => {
    if (selectedId === null) return;
    let current = true;
    client.library.document(selectedId).then(
      (document) => current && setReceived({ id: selectedId, status: "loaded", document }),
      (failure) => current && setReceived({ id: selectedId, status: "error", message: toUiError(failure).message }),
    );
    return () => {
      current = false;
    };
  }, [client, selectedId]);

  if (selectedId === null) return null;
  if (received?.id === selectedId) return received;
  return { id: selectedId, status: "loading" };
}
