import { useMemo } from "react";
import { LibraryEntryRow } from "./LibraryEntryRow";
import type { LibraryGroup } from "./libraryFilter";
import { LIST, layoutGroups, visibleSlices, type ListedEntry } from "./libraryList";

interface LibraryListProps {
  groups: LibraryGroup<ListedEntry>[];
  installed: ReadonlySet<string>;
  selectedKey: string | null;
  onSelect: (entry: ListedEntry) => void;
  /** How far the scrolling list area is scrolled and how high it is. */
  scrollTop: number;
  viewHeight: number;
}

/**
 * The grouped entries, of which only the rows in view (and a few beyond) are in the page: the
 * list keeps its full height, and each group its place, so the scroll bar is that of every row.
 * Anything above the list in the scrolling area (the cache note) is far shorter than the rows
 * drawn beyond the view, so its height needs no accounting.
 */
export function LibraryList({ groups, installed, selectedKey, onSelect, scrollTop, viewHeight }: LibraryListProps) {
  const layout = useMemo(() => layoutGroups(groups), [groups]);
  const slices = visibleSlices(layout, scrollTop, viewHeight);
  return (
    <div className="relative" style={{ height: layout.height }}>
      {slices.map(({ placed, first, last }) => (
        <div
          key={placed.group.useCase.key}
          role="group"
          aria-label={placed.group.useCase.label}
          className="absolute inset-x-0"
          style={{ top: placed.top, height: placed.height }}
        >
          <div className="px-3 pt-2 pb-1 text-[11px] leading-[14px] font-semibold tracking-wide uppercase" style={{ height: LIST.headingHeight }}>
            {placed.group.useCase.label} <span className="font-normal text-ink-muted">{placed.group.entries.length}</span>
          </div>
          {placed.group.entries.slice(first, last).map((entry, i) => (
            <LibraryEntryRow
              key={entry.key}
              entry={entry}
              installed={installed}
              selected={entry.key === selectedKey}
              onSelect={() => onSelect(entry)}
              top={LIST.headingHeight + (first + i) * LIST.rowHeight}
            />
          ))}
        </div>
      ))}
    </div>
  );
}
