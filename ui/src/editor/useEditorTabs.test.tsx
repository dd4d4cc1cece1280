import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TabStorage } from "./editorTabs";
import { useEditorTabs } from "./useEditorTabs";

function memoryStorage() {
  const values = new Map<string, string>();
  const storage: TabStorage = { getItem: (k) => values.get(k) ?? null, setItem: (k, v) => void values.set(k, v) };
  return { storage, saved: () => JSON.parse(values.get("workbench.editor.tabs") ?? "null") };
}

describe("useEditorTabs", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("saves the loaded state 300 ms after start, and once per burst of typing", () => {
    const { storage, saved } = memoryStorage();
    const setItem = vi.spyOn(storage, "setItem");
    const { result } = renderHook(() => useEditorTabs("SHOW PROVIDERS;", { storage }));
    vi.advanceTimersByTime(299);
    expect(setItem).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(saved()).toEqual({ tabs: [{ id: "tab-1", title: "Query 1", text: "SHOW PROVIDERS;" }], activeId: "tab-1", next: 2 });
    for (const text of ["S", "SE", "SEL"]) {
      result.current.changed("tab-1", text);
      vi.advanceTimersByTime(100);
    }
    expect(setItem).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(200);
    expect(setItem).toHaveBeenCalledTimes(2);
    expect(saved().tabs[0].text).toBe("SEL");
  });

  it.each(["pagehide", "beforeunload"])("writes a pending change at once on %s", (event) => {
    const { storage, saved } = memoryStorage();
    const { result } = renderHook(() => useEditorTabs("", { storage }));
    vi.advanceTimersByTime(300);
    result.current.changed("tab-1", "SELECT 42;");
    window.dispatchEvent(new Event(event));
    expect(saved().tabs[0].text).toBe("SELECT 42;");
  });

  it("writes a pending change when the hook goes away", () => {
    const { storage, saved } = memoryStorage();
    const { result, unmount } = renderHook(() => useEditorTabs("", { storage }));
    result.current.changed("tab-1", "SELECT 7;");
    unmount();
    expect(saved().tabs[0].text).toBe("SELECT 7;");
  });

  it("opens, activates and closes tabs and keeps their texts", () => {
    const { storage, saved } = memoryStorage();
    const { result } = renderHook(() => useEditorTabs("first", { storage }));
    act(() => result.current.open("SELECT 2;"));
    expect(result.current.tabs.map((t) => t.id)).toEqual(["tab-1", "tab-2"]);
    expect(result.current.activeId).toBe("tab-2");
    expect(result.current.initialText("tab-2")).toBe("SELECT 2;");
    act(() => result.current.activate("tab-1"));
    act(() => result.current.close("tab-1"));
    expect(result.current.tabs).toEqual([{ id: "tab-2", title: "SELECT 2" }]);
    expect(result.current.initialText("tab-1")).toBe("");
    vi.advanceTimersByTime(300);
    expect(saved()).toEqual({ tabs: [{ id: "tab-2", title: "SELECT 2", text: "SELECT 2;" }], activeId: "tab-2", next: 3 });
  });

  it("works on without storage and ignores failed writes", () => {
    const failing: TabStorage = {
      getItem: () => null,
      setItem: () => {
        throw new DOMException("full", "QuotaExceededError");
      },
    };
    const { result } = renderHook(() => useEditorTabs("x", { storage: failing }));
    act(() => result.current.open());
    vi.advanceTimersByTime(300);
    act(() => result.current.close("tab-2"));
    expect(result.current.tabs.map((t) => t.id)).toEqual(["tab-1"]);
    const none = renderHook(() => useEditorTabs("y", { storage: null }));
    act(() => none.result.current.open("z"));
    expect(none.result.current.tabs).toHaveLength(2);
  });

  it("gives the active tab's registered editor", () => {
    const { storage } = memoryStorage();
    const { result } = renderHook(() => useEditorTabs("x", { storage }));
    const handle = editorHandle();
    expect(result.current.active()).toBeUndefined();
    result.current.register("tab-1", handle);
    expect(result.current.active()?.runText()).toBe("SELECT 1");
    result.current.register("tab-1", null);
    expect(result.current.active()).toBeUndefined();
  });

  it("gives a newly opened tab's editor the focus once, and no editor at start", () => {
    const { storage } = memoryStorage();
    const { result } = renderHook(() => useEditorTabs("x", { storage }));
    const first = editorHandle();
    const opened = editorHandle();
    result.current.register("tab-1", first);
    act(() => result.current.open("SELECT 2"));
    result.current.register("tab-1", first);
    result.current.register("tab-2", opened);
    result.current.register("tab-2", opened);
    expect([first.focus.mock.calls.length, opened.focus.mock.calls.length]).toEqual([0, 1]);
  });
});

function editorHandle() {
  return {
    runText: () => "SELECT 1",
    selectionOrStatement: () => "",
    insert: () => undefined,
    hasFocus: () => false,
    focus: vi.fn(),
    undo: () => undefined,
    redo: () => undefined,
  };
}
