import type { LibraryEntry } from "../backend/types";

// Which library entries are listed and under which use case, in what order.

export interface LibraryUseCase {
  key: string;
  label: string;
  tags: readonly string[];
}

export const libraryUseCases: readonly LibraryUseCase[] = [
  { key: "security", label: "Security", tags: ["security", "cspm", "compliance"] },
  { key: "analytics", label: "Analytics", tags: ["analytics"] },
  { key: "inventory", label: "Inventory", tags: ["inventory"] },
  { key: "lifecycle", label: "Lifecycle and operations", tags: ["lifecycle", "provisioning", "operations", "mutation", "bootstrap"] },
  { key: "reference", label: "Reference", tags: ["reference"] },
];

export const otherUseCase: LibraryUseCase = { key: "other", label: "Other", tags: [] };

export interface LibraryFilter {
  search: string;
  installed: ReadonlySet<string>;
  installedOnly: boolean;
}

export interface LibraryGroup<T extends LibraryEntry = LibraryEntry> {
  useCase: { key: string; label: string };
  entries: T[];
}

/** True when the entry names at least one provider and every one of them is installed. */
export function allProvidersInstalled(entry: LibraryEntry, installed: ReadonlySet<string>): boolean {
  return entry.providers.length > 0 && entry.providers.every((provider) => installed.has(provider));
}

/** The entry's providers that are not installed, in the entry's order. */
export function missingProviders(entry: LibraryEntry, installed: ReadonlySet<string>): string[] {
  return entry.providers.filter((provider) => !installed.has(provider));
}

/** Every text of the entry a search looks in, one field per line, lower-cased. */
export function entrySearchText(entry: LibraryEntry): string {
  return [
    entry.id,
    entry.title,
    entry.description,
    ...entry.providers,
    ...entry.services,
    ...entry.tags,
    ...entry.keywords,
    ...entry.intentKeywords,
  ]
    .join("\n")
    .toLowerCase();
}

/** Returns the search text's words: lower-cased, split at white space. */
export function searchWords(search: string): string[] {
  return search
    .toLowerCase()
    .split(/\s+/)
    .filter((word) => word !== "");
}

/** Whether every word occurs in the text. */
export function containsEvery(text: string, words: readonly string[]): boolean {
  for (let i = 0; i < words.length; i++) if (text.indexOf(words[i]) === -1) return false;
  return true;
}

/** Keeps the entries that pass the box and contain every search word, in the index's order. */
export function filterLibrary<T extends LibraryEntry>(entries: readonly T[], filter: LibraryFilter): T[] {
  const words = searchWords(filter.search);
  return entries.filter(
    (entry) => (!filter.installedOnly || allProvidersInstalled(entry, filter.installed)) && (words.length === 0 || containsEvery(entrySearchText(entry), words)),
  );
}

/** The use case of the first of the entry's tags that selects one; "Other" when none does. */
export function useCaseOf(entry: LibraryEntry): LibraryUseCase {
  for (const tag of entry.tags) {
    const found = libraryUseCases.find((useCase) => useCase.tags.includes(tag));
    if (found) return found;
  }
  return otherUseCase;
}

// The page's default locale with default options, as localeCompare would compare; one collator
// serves every comparison, which a sort of tens of thousands of entries needs.
const byLocale = new Intl.Collator().compare;

/** Groups entries by use case in the table's order, "Other" last; within a group by provider, then title. */
export function groupByUseCase<T extends LibraryEntry>(entries: readonly T[]): LibraryGroup<T>[] {
  const buckets = new Map<string, T[]>();
  for (const entry of entries) {
    const key = useCaseOf(entry).key;
    const bucket = buckets.get(key);
    if (bucket) bucket.push(entry);
    else buckets.set(key, [entry]);
  }
  return [...libraryUseCases, otherUseCase].flatMap((useCase) => {
    const members = buckets.get(useCase.key);
    if (!members) return [];
    const sorted = [...members].sort((a, b) => byLocale(a.providers[0] ?? "", b.providers[0] ?? "") || byLocale(a.title, b.title));
    return [{ useCase: { key: useCase.key, label: useCase.label }, entries: sorted }];
  });
}
