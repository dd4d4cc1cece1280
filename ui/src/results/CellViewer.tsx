import { useEffect, useMemo, useRef, useState } from "react";
import { copyToClipboard, useBackend } from "../backend";
import { CheckIcon, CloseIcon, CopyIcon } from "../theme/icons";
import { IconButton } from "../theme/IconButton";
import { cellView, viewerContent } from "./cellView";

export const COPIED_MARK_MS = 1200;

export interface CellViewerProps {
  column: string;
  rowNumber: number;
  value: string | null;
  onClose: () => void;
}

const BADGE = { json: "JSON", null: "NULL", text: "Text" } as const;

/** One cell's whole value, pretty-printed when it holds JSON, with copy and close buttons. */
export function CellViewer({ column, rowNumber, value, onClose }: CellViewerProps) {
  const client = useBackend();
  const view = useMemo(() => cellView(value), [value]);
  const content = useMemo(() => viewerContent(view), [view]);
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => clearTimeout(timer.current ?? undefined), []);

  const copy = async () => {
    if (content === null || !(await copyToClipboard(client, content.whole))) return;
    setCopied(true);
    clearTimeout(timer.current ?? undefined);
    timer.current = setTimeout(() => setCopied(false), COPIED_MARK_MS);
  };

  return (
    <div className="flex h-full min-w-0 flex-col border-l border-line bg-surface">
      <div className="flex h-8 shrink-0 items-center gap-2 border-b border-line bg-surface-alt px-2">
        <span className="truncate font-semibold" title={column}>
          {column}
        </span>
        <span className="shrink-0 text-ink-muted">row {rowNumber}</span>
        <span className="shrink-0 rounded border border-line px-1 text-[10px] text-ink-muted">{BADGE[view.kind]}</span>
        <span className="flex-1" />
        <IconButton label="Copy value" disabled={content === null} onClick={copy}>
          {copied ? <CheckIcon className="text-ok" /> : <CopyIcon />}
        </IconButton>
        <IconButton label="Close cell viewer" onClick={onClose}>
          <CloseIcon />
        </IconButton>
      </div>
      {content === null ? (
        <p className="p-3 text-ink-muted italic">The engine sent a NULL for this cell.</p>
      ) : (
        <>
          {content.note ? (
            <p role="note" className="shrink-0 border-b border-line px-3 py-1.5 text-[12px] text-ink-muted">
              {content.note}
            </p>
          ) : null}
          <pre className="selectable min-h-0 flex-1 overflow-auto p-3 font-mono text-[12px] leading-5 break-all whitespace-pre-wrap">
            {content.shown}
          </pre>
        </>
      )}
    </div>
  );
}
