import { useEffect, useRef, useState } from "react";
import { copyToClipboard } from "../backend/clipboard";
import { useBackend } from "../backend/context";
import { connectionStringFor } from "./engineStatus";

/** How long the copy feedback stays before the endpoint shows again. */
export const COPY_FEEDBACK_MS = 2500;

type CopyState = "idle" | "copied" | "failed";

/** The engine's address; where it is host:port, a button that copies a connection string. */
export function EndpointButton({ endpoint, feedbackMs = COPY_FEEDBACK_MS }: { endpoint: string; feedbackMs?: number }) {
  const client = useBackend();
  const [copy, setCopy] = useState<CopyState>("idle");
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const connection = connectionStringFor(endpoint);
  if (connection === null) {
    return (
      <span className="selectable" title="Address statements are sent to">
        {endpoint}
      </span>
    );
  }

  const onCopy = async () => {
    const copied = await copyToClipboard(client, connection);
    setCopy(copied ? "copied" : "failed");
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopy("idle"), feedbackMs);
  };

  return (
    <button
      type="button"
      className="rounded px-1 hover:bg-surface-sunken hover:text-ink"
      title={`The engine's Postgres wire address, on this machine only. Click to copy a connection string:\n${connection}`}
      onClick={onCopy}
    >
      {copy === "idle" ? (
        endpoint
      ) : (
        <span role="status">{copy === "copied" ? "Connection string copied" : "Could not copy to the clipboard"}</span>
      )}
    </button>
  );
}
