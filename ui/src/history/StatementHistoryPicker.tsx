import { useEffect, useMemo, useRef, useState } from "react";
import { toUiError, useBackend, type HistoryEntry } from "../backend";
import { PlayIcon, Spinner } from "../theme/icons";
import { IconButton } from "../theme/IconButton";
import { groupHistory, relativeAge } from "./groupHistory";

export const HISTORY_LIMIT = 1000;

export interface StatementHistoryPickerProps {
  canRun: boolean;
  onOpen: (sql: string) => void;
  onRun: (sql: string) => void;
}

type Loaded = { entries: HistoryEntry[]; at: number } | { error: string } | null;

/** The statements the user has run, newest first, with a search field; loads each time it mounts. */
export function StatementHistoryPicker({ canRun, onOpen, onRun }: StatementHistoryPickerProps) {
  const client = useBackend();
  const [loaded, setLoaded] = useState<Loaded>(null);
  const [search, setSearch] = useState("");
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    let live = true;
    field.current?.focus();
    client.activity(HISTORY_LIMIT).then(
      (list) => live && setLoaded({ entries: list.operator, at: Date.now() }),
      (failure) => live && setLoaded({ error: toUiError(failure).message }),
    );
    return () => {
      live = false;
    };
  }, [client]);

  const lines = useMemo(
    () => (loaded && "entries" in loaded ? groupHistory(loaded.entries, search) : []),
    [loaded, search],
  );

  let body;
  if (loaded === null) {
    body = (
      <div className="flex items-center gap-2 text-ink-muted">
        <Spinner /> Reading the history
      </div>
    );
  } else if ("error" in loaded) {
    body = <div className="selectable text-danger">{loaded.error}</div>;
  } else if (lines.length === 0) {
    body = (
      <div className="text-ink-muted">{loaded.entries.length === 0 ? "Nothing has been run yet." : "No statement matches."}</div>
    );
  } else {
    body = lines.map((line) => (
      <div key={line.sql} className="flex h-7 items-center gap-2 rounded px-1 hover:bg-surface-sunken">
        <button
          type="button"
          title={`${line.sql}\n\nOpens in a new tab`}
          onClick={() => onOpen(line.sql)}
          className="min-w-0 flex-1 truncate text-left font-mono text-[12px]"
        >
          {line.sql.replace(/\s+/g, " ")}
        </button>
        {line.outcome === "error" ? <span className="text-[11px] text-danger">failed</span> : null}
        <span className="shrink-0 text-[11px] text-ink-muted tabular-nums">{relativeAge(line.timestampMs, loaded.at)}</span>
        <IconButton label="Run again in a new tab" disabled={!canRun} onClick={() => onRun(line.sql)}>
          <PlayIcon />
        </IconButton>
      </div>
    ));
  }

  return (
    <div className="flex max-h-[60vh] w-[560px] max-w-[70vw] flex-col">
      <input
        ref={field}
        spellCheck={false}
        aria-label="Search the history"
        placeholder="Search statements you have run"
        value={search}
        onChange={(e) => setSearch(e.target.value)}
        className="mb-2 h-7 w-full shrink-0 rounded border border-line bg-surface px-2"
      />
      <div className="min-h-0 flex-1 overflow-auto">{body}</div>
    </div>
  );
}
