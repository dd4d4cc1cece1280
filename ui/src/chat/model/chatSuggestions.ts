import type { LibraryEntry } from "../../backend/types";
import { allProvidersInstalled } from "../../library/libraryFilter";

// The prompts offered in an empty conversation: two from the library that fit what is installed.

const FIRST_PROMPT = "Which providers are installed?";
const FIXED_PROMPTS = [FIRST_PROMPT, "What providers can I install from the registry?", "What can I query in the github provider?"];
const TAKEN = 2;

function eligible(entry: LibraryEntry, installed: ReadonlySet<string>): boolean {
  return (
    allProvidersInstalled(entry, installed) &&
    entry.status === "stable" &&
    !entry.mutation &&
    (entry.intentKeywords[0] ?? "") !== ""
  );
}

/** Takes up to two entries, first with distinct first providers, then any. */
function pick(ordered: readonly LibraryEntry[]): LibraryEntry[] {
  const taken: LibraryEntry[] = [];
  const providers = new Set<string>();
  for (const entry of ordered) {
    if (taken.length === TAKEN) break;
    if (providers.has(entry.providers[0])) continue;
    taken.push(entry);
    providers.add(entry.providers[0]);
  }
  for (const entry of ordered) {
    if (taken.length === TAKEN) break;
    if (!taken.includes(entry)) taken.push(entry);
  }
  return taken;
}

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

/** The suggested prompts for the library's entries and the installed providers. */
export function chatSuggestions(entries: readonly LibraryEntry[], installed: Iterable<string>): string[] {
  const installedSet = new Set(installed);
  const ordered = entries
    .filter((entry) => eligible(entry, installedSet))
    // A stable sort: entries with as many parameters keep the library's order.
    .sort((a, b) => a.requiredParams.length - b.requiredParams.length);
  const taken = pick(ordered);
  if (taken.length === 0) return [...FIXED_PROMPTS];
  return [FIRST_PROMPT, ...taken.map((entry) => capitalised(entry.intentKeywords[0]))];
}
