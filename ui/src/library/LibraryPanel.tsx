import { useMemo, useState } from "react";
import { IconButton } from "../theme/IconButton";
import { RefreshIcon, SearchIcon, Spinner } from "../theme/icons";
import { LibraryDocumentView } from "./LibraryDocumentView";
import { LibraryList } from "./LibraryList";
import { groupByUseCase, type LibraryGroup } from "./libraryFilter";
import { listedEntries, type ListedEntry } from "./libraryList";
import { filterGroups, searchableGroups } from "./librarySearch";
import { useLibraryDocument, type LibrarySelection } from "./useLibraryDocument";
import type { LibrarySource } from "./useLibraryIndex";
import { useScrollWindow } from "./useScrollWindow";

export interface LibraryPanelProps {
  library: LibrarySource;
  /** Installed provider names as the explorer last loaded them. */
  installed: readonly string[];
  onOpenStatement: (text: string) => void;
  onAddProvider: () => void;
}

const EMPTY_TEXT = "Choose an entry to see what it does and its statement. Opening one puts the statement in a new editor tab. It runs when you run it.";

/** What the list area says when it shows no group. */
function emptyListText(total: number, installedOnly: boolean, search: string): string {
  if (total === 0) return "The library has no entries.";
  if (installedOnly && search.trim() === "") return "The library has nothing for the providers that are installed. Untick the box to see all of it.";
  return "Nothing matches.";
}

/** The query library: a searchable list grouped by use case, and the chosen entry's document. */
export function LibraryPanel({ library, installed, onOpenStatement, onAddProvider }: LibraryPanelProps) {
  const [search, setSearch] = useState("");
  const [installedOnly, setInstalledOnly] = useState(true);
  const [selection, setSelection] = useState<LibrarySelection | null>(null);
  const document = useLibraryDocument(selection);
  const installedSet = useMemo(() => new Set(installed), [installed]);
  const entries = library.index?.entries;
  // Keyed, sorted and made searchable once per index; each keystroke only filters.
  const listed = useMemo(() => listedEntries(entries ?? []), [entries]);
  const byKey = useMemo(() => new Map(listed.map((entry) => [entry.key, entry])), [listed]);
  const allGroups = useMemo(() => searchableGroups(groupByUseCase(listed)), [listed]);
  const groups = useMemo(
    () => filterGroups(allGroups, { search, installed: installedSet, installedOnly }),
    [allGroups, search, installedSet, installedOnly],
  );
  const shownCount = groups.reduce((sum, group) => sum + group.entries.length, 0);
  // Looked up among all entries, so a row the filter hides stays chosen.
  const selected = selection === null ? undefined : byKey.get(selection.key);
  const scroll = useScrollWindow();

  return (
    <div className="flex h-full bg-surface-alt" data-library>
      <div className="flex w-[340px] shrink-0 flex-col border-r border-line">
        <div className="flex h-8 shrink-0 items-center gap-1 border-b border-line pr-1 pl-3">
          <h2 className="m-0 flex-1 text-[11px] font-semibold tracking-wider text-ink-muted uppercase">Query library</h2>
          {library.loading ? <Spinner className="text-ink-muted" /> : null}
          <IconButton label="Fetch the library again" onClick={library.refresh}>
            <RefreshIcon />
          </IconButton>
        </div>
        <div className="shrink-0 border-b border-line px-3 py-2">
          <div className="flex h-6 items-center gap-1.5 rounded border border-line bg-surface px-1.5 focus-within:border-accent">
            <SearchIcon className="text-ink-muted" />
            <input
              type="text"
              aria-label="Search the library"
              placeholder="Search"
              spellCheck={false}
              value={search}
              onChange={(e) => setSearch(e.target.value)}
              onKeyDown={(e) => e.key === "Escape" && setSearch("")}
              className="min-w-0 flex-1 bg-transparent outline-none"
            />
          </div>
          <div className="mt-1.5 flex items-center gap-2">
            <label className="flex flex-1 items-center gap-1.5">
              <input type="checkbox" checked={installedOnly} onChange={(e) => setInstalledOnly(e.target.checked)} />
              Installed providers only
            </label>
            <span role="status" className="text-ink-muted tabular-nums">
              {shownCount} of {entries?.length ?? 0}
            </span>
          </div>
        </div>
        <div ref={scroll.ref} className="min-h-0 flex-1 overflow-auto bg-surface py-1">
          <LibraryListBody
            library={library}
            groups={groups}
            emptyText={emptyListText(entries?.length ?? 0, installedOnly, search)}
            installed={installedSet}
            selectedKey={selection?.key ?? null}
            onSelect={(entry) => setSelection({ key: entry.key, id: entry.id })}
            scrollTop={scroll.scrollTop}
            viewHeight={scroll.viewHeight}
          />
        </div>
      </div>
      <div className="min-w-0 flex-1 overflow-auto bg-surface">
        {selected && document ? (
          <LibraryDocumentView entry={selected} document={document} installed={installedSet} onOpenStatement={onOpenStatement} onAddProvider={onAddProvider} />
        ) : (
          <div className="p-6 text-ink-muted">{EMPTY_TEXT}</div>
        )}
      </div>
    </div>
  );
}

interface LibraryListBodyProps {
  library: LibrarySource;
  groups: LibraryGroup<ListedEntry>[];
  emptyText: string;
  installed: ReadonlySet<string>;
  selectedKey: string | null;
  onSelect: (entry: ListedEntry) => void;
  scrollTop: number;
  viewHeight: number;
}

function LibraryListBody({ library, groups, emptyText, installed, selectedKey, onSelect, scrollTop, viewHeight }: LibraryListBodyProps) {
  if (!library.index) {
    if (library.error !== null) return <div className="selectable px-3 py-2 text-danger">{library.error}</div>;
    return <div className="px-3 py-2 text-ink-muted">Fetching the library</div>;
  }
  return (
    <>
      {library.index.fromCache ? (
        <div className="px-3 py-1 text-[12px] text-warn">The library could not be reached. This is the copy kept from an earlier time.</div>
      ) : null}
      {groups.length === 0 ? <div className="px-3 py-2 text-ink-muted">{emptyText}</div> : null}
      <LibraryList groups={groups} installed={installed} selectedKey={selectedKey} onSelect={onSelect} scrollTop={scrollTop} viewHeight={viewHeight} />
    </>
  );
}
