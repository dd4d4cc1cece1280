import type { LibraryEntry } from "../backend/types";
import { allProvidersInstalled, containsEvery, entrySearchText, searchWords, type LibraryFilter, type LibraryGroup } from "./libraryFilter";

// Filtering tens of thousands of entries on each keystroke: the groups are made once per index,
// and each group's search texts are joined once, one entry per line, so that a keystroke scans
// one text with the engine's own string search and keeps the entries its first word lands in.

/** A group with its entries' search texts (entrySearchText) joined, each on its own line. */
export interface SearchableGroup<T extends LibraryEntry> {
  group: LibraryGroup<T>;
  texts: string;
  /** Where each entry's text begins in `texts`, then where a text after the last would. */
  starts: number[];
}

export function searchableGroups<T extends LibraryEntry>(groups: readonly LibraryGroup<T>[]): SearchableGroup<T>[] {
  return groups.map((group) => {
    const starts: number[] = [];
    let at = 0;
    const lines = group.entries.map((entry) => {
      const text = entrySearchText(entry);
      starts.push(at);
      at += text.length + 1;
      return text;
    });
    starts.push(at);
    return { group, texts: lines.join("\n"), starts };
  });
}

/** The entries of `group` whose texts hold every word, in the group's order. */
function matching<T extends LibraryEntry>({ group, texts, starts }: SearchableGroup<T>, words: readonly string[]): T[] {
  const [first, ...rest] = words;
  const found: T[] = [];
  let entry = 0;
  // A word holds no line feed, so each match lies within one entry's line.
  for (let at = texts.indexOf(first); at !== -1; at = texts.indexOf(first, starts[entry])) {
    while (starts[entry + 1] <= at) entry++;
    const end = starts[entry + 1] - 1;
    if (rest.length === 0 || containsEvery(texts.slice(starts[entry], end), rest)) found.push(group.entries[entry]);
    entry++;
    if (entry >= group.entries.length) break;
  }
  return found;
}

/**
 * The groups of the entries that pass `filter`, as groupByUseCase would make them of
 * filterLibrary's result: keeping some of a stably sorted list keeps their order.
 */
export function filterGroups<T extends LibraryEntry>(groups: readonly SearchableGroup<T>[], filter: LibraryFilter): LibraryGroup<T>[] {
  const words = searchWords(filter.search);
  return groups.flatMap((searchable) => {
    const candidates = words.length === 0 ? searchable.group.entries : matching(searchable, words);
    const entries = filter.installedOnly ? candidates.filter((entry) => allProvidersInstalled(entry, filter.installed)) : candidates;
    return entries.length > 0 ? [{ useCase: searchable.group.useCase, entries }] : [];
  });
}
