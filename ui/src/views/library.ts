import type { LibraryEntry } from "../backend/types";

// Stand-in until the query library exists: the part of `LibrarySource` the frame reads.
export interface LibrarySource {
  index: { entries: LibraryEntry[] } | null;
}

export function useLibraryIndex(): LibrarySource {
  return { index: null };
}
