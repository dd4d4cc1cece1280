import type { LibraryEntry } from "../backend/types";
import type { LibraryGroup } from "./libraryFilter";

// The library list as the view draws it: every entry told apart from others of the same id, the
// groups laid out at fixed heights, and which rows a scroll position shows.

/** An entry of the index with a key of its own: its id and which occurrence of that id it is. */
export interface ListedEntry extends LibraryEntry {
  key: string;
}

/** Heights in pixels; the rows and headings are drawn at exactly these. */
export const LIST = {
  headingHeight: 26,
  rowHeight: 44,
  /** Space below each group. */
  groupGap: 4,
  /** Rows drawn beyond each end of the view, so a short scroll shows no gap. */
  overscan: 10,
  /** The view's height assumed until it is measured (or while it is hidden). */
  assumedViewHeight: 800,
} as const;

/** The key of the `occurrence`-th entry (from 0, in index order) with the id `id`. */
export const entryKey = (id: string, occurrence: number) => `${occurrence}:${id}`;

/** The index's entries, each with its key; two entries with one id get different keys. */
export function listedEntries(entries: readonly LibraryEntry[]): ListedEntry[] {
  const seen = new Map<string, number>();
  return entries.map((entry) => {
    const occurrence = seen.get(entry.id) ?? 0;
    seen.set(entry.id, occurrence + 1);
    return { ...entry, key: entryKey(entry.id, occurrence) };
  });
}

export interface PlacedGroup<T extends LibraryEntry> {
  group: LibraryGroup<T>;
  /** From the top of the list. */
  top: number;
  height: number;
}

export interface ListLayout<T extends LibraryEntry> {
  groups: PlacedGroup<T>[];
  height: number;
}

/** The groups one under the other: a heading, the rows, a gap. */
export function layoutGroups<T extends LibraryEntry>(groups: readonly LibraryGroup<T>[]): ListLayout<T> {
  let top = 0;
  const placed = groups.map((group) => {
    const height = LIST.headingHeight + group.entries.length * LIST.rowHeight + LIST.groupGap;
    const at = { group, top, height };
    top += height;
    return at;
  });
  return { groups: placed, height: top };
}

/** A group with the rows of it to draw: `first` to `last` (exclusive). */
export interface GroupSlice<T extends LibraryEntry> {
  placed: PlacedGroup<T>;
  first: number;
  last: number;
}

/**
 * The groups and rows that the view shows when its top is `scrollTop` pixels down the list and it
 * is `viewHeight` high, with `LIST.overscan` rows more at each end. A group in reach is always
 * drawn (its heading and frame), even when none of its rows is.
 */
export function visibleSlices<T extends LibraryEntry>(layout: ListLayout<T>, scrollTop: number, viewHeight: number): GroupSlice<T>[] {
  const margin = LIST.overscan * LIST.rowHeight;
  const top = Math.max(0, Math.min(scrollTop, layout.height - viewHeight)) - margin;
  const bottom = top + viewHeight + 2 * margin;
  const slices: GroupSlice<T>[] = [];
  for (const placed of layout.groups) {
    if (placed.top + placed.height <= top || placed.top >= bottom) continue;
    const rowsTop = placed.top + LIST.headingHeight;
    const count = placed.group.entries.length;
    const first = Math.min(count, Math.max(0, Math.floor((top - rowsTop) / LIST.rowHeight)));
    const last = Math.min(count, Math.max(0, Math.ceil((bottom - rowsTop) / LIST.rowHeight)));
    slices.push({ placed, first, last });
  }
  return slices;
}
