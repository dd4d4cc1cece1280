import type { LibraryEntry } from "../backend/types";
import { missingProviders } from "./libraryFilter";
import { LIST } from "./libraryList";

/** A small framed word beside an entry. */
export function LibraryBadge({ text, warn = false }: { text: string; warn?: boolean }) {
  return (
    <span className={`shrink-0 rounded-sm border px-1 text-[10px] leading-[14px] ${warn ? "border-warn text-warn" : "border-line text-ink-muted"}`}>
      {text}
    </span>
  );
}

interface LibraryEntryRowProps {
  entry: LibraryEntry;
  installed: ReadonlySet<string>;
  selected: boolean;
  onSelect: () => void;
  /** Where the row stands in its group, in pixels. */
  top: number;
}

/** One entry of the list, `LIST.rowHeight` high: its title, then its providers and badges. */
export function LibraryEntryRow({ entry, installed, selected, onSelect, top }: LibraryEntryRowProps) {
  const notInstalled = missingProviders(entry, installed).length > 0;
  return (
    <button
      type="button"
      title={entry.description}
      aria-current={selected ? "true" : undefined}
      onClick={onSelect}
      data-entry={entry.id}
      className={`absolute inset-x-0 block px-3 py-[5px] text-left ${selected ? "bg-surface-sunken" : "hover:bg-surface-sunken"}`}
      style={{ top, height: LIST.rowHeight }}
    >
      {selected ? <span className="absolute inset-y-0 left-0 w-0.5 bg-accent" /> : null}
      <span className="block truncate leading-[18px]">{entry.title}</span>
      <span className="flex h-4 min-w-0 items-center gap-1 text-[11px] text-ink-muted">
        <span className="min-w-0 truncate font-mono">{entry.providers.join(", ")}</span>
        {notInstalled ? <LibraryBadge text="not installed" /> : null}
        {entry.mutation ? <LibraryBadge text="mutation" warn /> : null}
        {entry.status !== "" && entry.status !== "stable" ? <LibraryBadge text={entry.status} /> : null}
      </span>
    </button>
  );
}
