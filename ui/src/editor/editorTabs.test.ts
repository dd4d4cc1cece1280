import { describe, expect, it } from "vitest";
import {
  closeTab,
  defaultEditorText,
  loadEditorTabs,
  openTab,
  serializeEditorTabs,
  tabTitle,
  type TabList,
  type TabStorage,
} from "./editorTabs";

function storageWith(values: Record<string, string>): TabStorage {
  return { getItem: (key) => values[key] ?? null, setItem: (key, value) => void (values[key] = value) };
}
const tabsKey = (value: unknown) => ({ "workbench.editor.tabs": typeof value === "string" ? value : JSON.stringify(value) });
const tab = (n: number, text = "") => ({ id: `tab-${n}`, title: `Query ${n}`, text });
const start = (text: string) => ({ tabs: [{ id: "tab-1", title: "Query 1", text }], activeId: "tab-1", next: 2 });

describe("loading the tabs", () => {
  it.each<[string, Record<string, string> | null, ReturnType<typeof start>]>([
    ["empty storage", {}, start(defaultEditorText)],
    ["no storage at all", null, start(defaultEditorText)],
    ["only the older single-editor key", { "workbench.editor.text": "SELECT 1;" }, start("SELECT 1;")],
    ["an empty older key counts", { "workbench.editor.text": "" }, start("")],
    ["not JSON", { ...tabsKey("{oops"), "workbench.editor.text": "old" }, start("old")],
    ["JSON that is not a record", tabsKey("42"), start(defaultEditorText)],
    ["no usable tab", tabsKey({ tabs: [{ id: 1 }, null, "x"], activeId: "tab-1", next: 5 }), start(defaultEditorText)],
    ["two tabs with one id", tabsKey({ tabs: [tab(1, "a"), tab(1, "b")], activeId: "tab-1", next: 3 }), start(defaultEditorText)],
  ])("%s gives the starting state", (_name, values, expected) => {
    expect(loadEditorTabs(values && storageWith(values), defaultEditorText)).toEqual(expected);
  });

  it("starts over when storage cannot be read", () => {
    const broken: TabStorage = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => undefined,
    };
    expect(loadEditorTabs(broken, "x")).toEqual(start("x"));
  });

  it("keeps good tabs, drops malformed entries and repairs activeId and next", () => {
    const stored = { tabs: [tab(1, "a"), { id: "tab-2", title: 5, text: "" }, tab(3, "c"), tab(4, "d")], activeId: "tab-9", next: 1 };
    expect(loadEditorTabs(storageWith(tabsKey(stored)), "x")).toEqual({
      tabs: [tab(1, "a"), tab(3, "c"), tab(4, "d")],
      activeId: "tab-1",
      next: 5,
    });
  });

  it.each([
    ["next below a stored id", { tabs: [tab(1), tab(7)], activeId: "tab-7", next: 3 }, 8],
    ["next not a number", { tabs: [tab(2)], activeId: "tab-2", next: "9" }, 3],
    ["next well ahead", { tabs: [tab(1)], activeId: "tab-1", next: 40 }, 40],
    ["next beyond exact integers", { tabs: [tab(1)], activeId: "tab-1", next: 1e20 }, 2],
    ["an id beyond exact integers", { tabs: [tab(1), { ...tab(1), id: "tab-99999999999999999999" }], activeId: "tab-1", next: 3 }, 3],
  ])("never lets a new tab reuse an id: %s", (_name, stored, next) => {
    const loaded = loadEditorTabs(storageWith(tabsKey(stored)), "x");
    expect(loaded.next).toBe(next);
    let list: TabList = loaded;
    for (let i = 0; i < 3; i++) list = openTab(list, "").list;
    const ids = list.tabs.map((t) => t.id);
    expect(new Set(ids).size).toBe(ids.length);
  });
});

describe("tab titles", () => {
  it.each([
    ["-- note\n\nselect *  from  github.repos.repos;", 2, "select * from github.repo..."],
    ["SHOW SERVICES IN github;", 2, "SHOW SERVICES IN github"],
    ["-- only\n-- comments\n", 7, "Query 7"],
    ["", 3, "Query 3"],
    ["  SELECT 1;;", 1, "SELECT 1;"],
    ["x".repeat(28), 1, "x".repeat(28)],
    ["a".repeat(24) + "  bcdef", 1, "a".repeat(24) + "..."],
  ])("%j → %s", (text, n, title) => expect(tabTitle(text, n)).toBe(title));
});

describe("opening and closing", () => {
  const three: TabList = { tabs: [tab(1), tab(2), tab(3)], activeId: "tab-2", next: 4 };

  it.each([
    ["the active middle tab: right neighbour", "tab-2", "tab-2", "tab-3"],
    ["the active last tab: the new last", "tab-3", "tab-3", "tab-2"],
    ["an inactive tab: active stays", "tab-2", "tab-1", "tab-2"],
    ["an unknown id: nothing changes", "tab-2", "tab-9", "tab-2"],
  ])("closing %s", (_name, active, closed, expected) => {
    expect(closeTab({ ...three, activeId: active }, closed).list.activeId).toBe(expected);
  });

  it("closing the only tab opens a fresh numbered one", () => {
    const { list, opened } = closeTab({ tabs: [tab(1)], activeId: "tab-1", next: 6 }, "tab-1");
    expect(list).toEqual({ tabs: [{ id: "tab-6", title: "Query 6" }], activeId: "tab-6", next: 7 });
    expect(opened).toBe("tab-6");
  });

  it("opens at the end, active, titled from its text", () => {
    const { list, id } = openTab(three, "SELECT 1;");
    expect(id).toBe("tab-4");
    expect(list.tabs.at(-1)).toEqual({ id: "tab-4", title: "SELECT 1" });
    expect(list.activeId).toBe("tab-4");
    expect(list.next).toBe(5);
  });

  it("writes the record with its keys in order and missing texts empty", () => {
    const texts = new Map([["tab-1", "SHOW PROVIDERS;"]]);
    expect(serializeEditorTabs([{ id: "tab-1", title: "Query 1" }, { id: "tab-2", title: "x" }], "tab-1", 3, texts)).toBe(
      '{"tabs":[{"id":"tab-1","title":"Query 1","text":"SHOW PROVIDERS;"},{"id":"tab-2","title":"x","text":""}],"activeId":"tab-1","next":3}',
    );
  });
});
