import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import {
  activateTab,
  closeTab,
  loadEditorTabs,
  openTab,
  serializeEditorTabs,
  TABS_STORAGE_KEY,
  type TabInfo,
  type TabList,
  type TabStorage,
} from "./editorTabs";
import type { SqlEditorHandle } from "./SqlEditor";

export const TAB_SAVE_DELAY_MS = 300;

/** Returns the page's local storage, or null where reading it is refused. */
export function pageStorage(): TabStorage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export interface EditorTabsOptions {
  storage?: TabStorage | null;
  saveDelayMs?: number;
}

export interface EditorTabsApi {
  tabs: TabInfo[];
  activeId: string;
  initialText(id: string): string;
  active(): SqlEditorHandle | undefined;
  open(text?: string): void;
  close(id: string): void;
  activate(id: string): void;
  register(id: string, handle: SqlEditorHandle | null): void;
  changed(id: string, text: string): void;
}

/**
 * * Keeps the editor tabs, their texts and editor handles, and saves them 300 ms after
 * the last change. A save still pending when the page is hidden or closed is written
 * at once, so typing just before closing the window is kept.
 */
export function useEditorTabs(defaultText: string, options: EditorTabsOptions = {}): EditorTabsApi {
  const [storage] = useState(() => (options.storage === undefined ? pageStorage() : options.storage));
  const delay = options.saveDelayMs ?? TAB_SAVE_DELAY_MS;
  const texts = useRef<Map<string, string>>(null as unknown as Map<string, string>);
  const handles = useRef(new Map<string, SqlEditorHandle>());
  // The tab opened last whose editor has not registered yet: it gets the keyboard focus when it does.
  const focusOnRegister = useRef<string | null>(null);
  const [list, setList] = useState<TabList>(() => {
    const loaded = loadEditorTabs(storage, defaultText);
    texts.current = new Map(loaded.tabs.map((tab) => [tab.id, tab.text]));
    return { tabs: loaded.tabs.map(({ id, title }) => ({ id, title })), activeId: loaded.activeId, next: loaded.next };
  });
  const listRef = useRef(list);
  listRef.current = list;
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const save = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    if (!storage) return;
    const { tabs, activeId, next } = listRef.current;
    try {
      storage.setItem(TABS_STORAGE_KEY, serializeEditorTabs(tabs, activeId, next, texts.current));
    } catch {
      // Full or unavailable storage: the tabs keep working and the next change tries again.
    }
  }, [storage]);

  const schedule = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(save, delay);
  }, [save, delay]);

  const flushPending = useCallback(() => {
    if (timer.current !== null) save();
  }, [save]);

  useEffect(() => {
    schedule();
  }, [list, schedule]);

  useEffect(() => {
    const onHidden = () => {
      if (document.visibilityState === "hidden") flushPending();
    };
    window.addEventListener("pagehide", flushPending);
    window.addEventListener("beforeunload", flushPending);
    document.addEventListener("visibilitychange", onHidden);
    return () => {
      window.removeEventListener("pagehide", flushPending);
      window.removeEventListener("beforeunload", flushPending);
      document.removeEventListener("visibilitychange", onHidden);
      flushPending();
    };
  }, [flushPending]);

  const open = useCallback((text: string = "") => {
    const { list: opened, id } = openTab(listRef.current, text);
    texts.current.set(id, text);
    focusOnRegister.current = id;
    listRef.current = opened;
    setList(opened);
  }, []);

  const close = useCallback((id: string) => {
    texts.current.delete(id);
    const { list: closed, opened } = closeTab(listRef.current, id);
    if (opened) texts.current.set(opened, "");
    listRef.current = closed;
    setList(closed);
  }, []);

  const activate = useCallback((id: string) => {
    const activated = activateTab(listRef.current, id);
    listRef.current = activated;
    setList(activated);
  }, []);

  const register = useCallback((id: string, handle: SqlEditorHandle | null) => {
    if (!handle) {
      handles.current.delete(id);
      return;
    }
    handles.current.set(id, handle);
    if (focusOnRegister.current === id) {
      focusOnRegister.current = null;
      handle.focus();
    }
  }, []);

  const changed = useCallback(
    (id: string, text: string) => {
      texts.current.set(id, text);
      schedule();
    },
    [schedule],
  );

  const initialText = useCallback((id: string) => texts.current.get(id) ?? "", []);
  const active = useCallback(() => handles.current.get(listRef.current.activeId), []);

  // The same record while the tabs are unchanged, so the views that show them do not render again
  // for every change elsewhere in the page.
  return useMemo(
    () => ({ tabs: list.tabs, activeId: list.activeId, initialText, active, open, close, activate, register, changed }),
    [list.tabs, list.activeId, initialText, active, open, close, activate, register, changed],
  );
}
