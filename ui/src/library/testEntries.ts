import type { LibraryEntry } from "../backend/types";

// A library entry for tests: every field empty but the id and title, and status "stable".
export function libraryEntry(id: string, fields: Partial<LibraryEntry> = {}): LibraryEntry {
  return {
    id,
    title: id,
    description: "",
    providers: [],
    services: [],
    tags: [],
    keywords: [],
    intentKeywords: [],
    mutation: false,
    verb: "",
    status: "stable",
    requiredParams: [],
    ...fields,
  };
}
