// The editor tabs' state and its storage record. Pure: the hook owns timers and storage.

export const TABS_STORAGE_KEY = "workbench.editor.tabs";
export const LEGACY_TEXT_KEY = "workbench.editor.text";

export const defaultEditorText = [
  "-- Ctrl+Enter (Cmd+Enter on macOS) runs the selection, or everything when nothing is selected.",
  "",
  "SHOW PROVIDERS;",
  "",
  "-- See what the registry offers, then install a provider:",
  "-- REGISTRY LIST;",
  "-- REGISTRY PULL github;",
  "",
].join("\n");

export interface TabInfo {
  id: string;
  title: string;
}

export interface EditorTab extends TabInfo {
  text: string;
}

export interface EditorTabsState {
  tabs: EditorTab[];
  activeId: string;
  next: number;
}

/** The part of `Storage` that the tabs use; reads and writes may throw. */
export interface TabStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** Returns a tab's fixed title: its first statement line, shortened, or "Query {n}". */
export function tabTitle(text: string, n: number): string {
  const line = text
    .split("\n")
    .map((each) => each.trim())
    .find((each) => each !== "" && !each.startsWith("--"));
  if (line === undefined) return `Query ${n}`;
  const flat = line.replace(/\s+/g, " ").replace(/;$/, "");
  return flat.length > 28 ? `${flat.slice(0, 25).trimEnd()}...` : flat;
}

/** Returns the one-tab state that a first start, or unusable storage, begins with. */
export function startingTabsState(text: string): EditorTabsState {
  return { tabs: [{ id: "tab-1", title: "Query 1", text }], activeId: "tab-1", next: 2 };
}

// Tab numbers past this come only from a damaged record. Trusting them would let
// `next` grow beyond exact integers, where next + 1 === next gives two tabs one id.
const MAX_TAB_NUMBER = 2 ** 32;

function tabNumber(id: string): number {
  const match = /^tab-(\d+)$/.exec(id);
  const n = match ? Number(match[1]) : 0;
  return n <= MAX_TAB_NUMBER ? n : 0;
}

/**
 * Returns the `next` counter for these tabs: at least `wanted`, and past every
 * "tab-N" id already present, so a new tab can never reuse a stored id.
 */
export function safeNext(tabs: readonly TabInfo[], wanted: number): number {
  const highest = tabs.reduce((max, tab) => Math.max(max, tabNumber(tab.id)), 0);
  return Math.max(wanted, highest + 1);
}

function isStoredTab(entry: unknown): entry is EditorTab {
  if (typeof entry !== "object" || entry === null) return false;
  const record = entry as Record<string, unknown>;
  return typeof record.id === "string" && typeof record.title === "string" && typeof record.text === "string";
}

/** Returns the tabs to start with from storage; any unreadable or damaged record gives the starting state. */
export function loadEditorTabs(storage: TabStorage | null, defaultText: string): EditorTabsState {
  let legacy: string | null;
  let stored: string | null;
  try {
    if (!storage) return startingTabsState(defaultText);
    legacy = storage.getItem(LEGACY_TEXT_KEY);
    stored = storage.getItem(TABS_STORAGE_KEY);
  } catch {
    return startingTabsState(defaultText);
  }
  const fallback = startingTabsState(legacy ?? defaultText);
  if (stored === null) return fallback;
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored);
  } catch {
    return fallback;
  }
  const record = (typeof parsed === "object" && parsed !== null ? parsed : {}) as Record<string, unknown>;
  const entries = Array.isArray(record.tabs) ? record.tabs : [];
  const tabs = entries.filter(isStoredTab).map(({ id, title, text }) => ({ id, title, text }));
  if (tabs.length === 0 || new Set(tabs.map((tab) => tab.id)).size !== tabs.length) return fallback;
  const activeId =
    typeof record.activeId === "string" && tabs.some((tab) => tab.id === record.activeId)
      ? record.activeId
      : tabs[0].id;
  const storedNext = record.next;
  const next =
    typeof storedNext === "number" && storedNext > tabs.length && storedNext <= MAX_TAB_NUMBER
      ? Math.floor(storedNext)
      : tabs.length + 1;
  return { tabs, activeId, next: safeNext(tabs, next) };
}

/** Returns the stored record's JSON text, keys in their fixed order. */
export function serializeEditorTabs(tabs: readonly TabInfo[], activeId: string, next: number, texts: ReadonlyMap<string, string>): string {
  return JSON.stringify({
    tabs: tabs.map((tab) => ({ id: tab.id, title: tab.title, text: texts.get(tab.id) ?? "" })),
    activeId,
    next,
  });
}

export interface TabList {
  tabs: TabInfo[];
  activeId: string;
  next: number;
}

/** Returns the list with a new tab for `text` at the end, active, and its id. */
export function openTab(list: TabList, text: string): { list: TabList; id: string } {
  const next = safeNext(list.tabs, list.next);
  const id = `tab-${next}`;
  return { id, list: { tabs: [...list.tabs, { id, title: tabTitle(text, next) }], activeId: id, next: next + 1 } };
}

/** Returns the list without tab `id`; closing the last tab leaves a fresh empty one (its id in `opened`). */
export function closeTab(list: TabList, id: string): { list: TabList; opened?: string } {
  const position = list.tabs.findIndex((tab) => tab.id === id);
  if (position < 0) return { list };
  if (list.tabs.length === 1) {
    const { list: withNew, id: opened } = openTab(list, "");
    return { list: { ...withNew, tabs: withNew.tabs.filter((tab) => tab.id !== id) }, opened };
  }
  const tabs = list.tabs.filter((tab) => tab.id !== id);
  const activeId = list.activeId === id ? tabs[Math.min(position, tabs.length - 1)].id : list.activeId;
  return { list: { ...list, tabs, activeId } };
}

/** Returns the list with `id` active, or the same list when no tab has that id. */
export function activateTab(list: TabList, id: string): TabList {
  return list.tabs.some((tab) => tab.id === id) && list.activeId !== id ? { ...list, activeId: id } : list;
}
