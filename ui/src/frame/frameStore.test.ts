import { FakeBackend } from "../backend/fakeClient";
import { fakeAgentConfig, fakeRunSummary } from "../backend/fakeData";
import type { RunSummary } from "../backend/types";
import { emptyCatalog } from "../editor/catalog";
import { flushPromises } from "../testing/renderWithBackend";
import type { ToolTable } from "../views/chat";
import { refreshToken } from "./frameSignals";
import { FrameStore, shownSizes, type FramePorts } from "./frameStore";

// The frame's rules on the store alone: ports stand in for the run hook, the tabs and the chat.

interface Harness {
  store: FrameStore;
  fake: FakeBackend;
  opened: (string | undefined)[];
  runs: { sql: string; settle: (summary: RunSummary | null) => void }[];
  sent: string[];
  stored: number[];
  ports: FramePorts;
}

function harness(options: { storedWidth?: number; modelConfigured?: boolean } = {}): Harness {
  const fake = new FakeBackend();
  const stored: number[] = [];
  const store = new FrameStore(fake.client, { read: () => options.storedWidth ?? 300, write: (w) => stored.push(w) });
  const h: Harness = { store, fake, opened: [], runs: [], sent: [], stored, ports: null as unknown as FramePorts };
  h.ports = {
    runQuery: (sql) => new Promise((settle) => h.runs.push({ sql, settle })),
    openTab: (text) => h.opened.push(text),
    activeEditor: () => undefined,
    explorer: () => null,
    sendChat: (text) => h.sent.push(text),
    resetChat: () => undefined,
    setChatConfig: () => undefined,
    modelConfigured: () => options.modelConfigured ?? false,
  };
  store.connect(h.ports);
  return h;
}

const table = (overrides: Partial<ToolTable> = {}): ToolTable => ({
  callId: "c1",
  tool: "run_query",
  sql: "SELECT 1",
  table: { columns: ["a"], rows: [["1"]], totalRows: 1, truncated: false },
  engineNotes: [],
  elapsedMs: 5,
  ...overrides,
});

const tokens = (store: FrameStore) => ({
  explorer: refreshToken(store.getSnapshot().signals, "explorer"),
  activity: refreshToken(store.getSnapshot().signals, "activity"),
});

describe("running statements", () => {
  test("blank text and a second run while one is going do nothing; the end of a run reloads the activity", async () => {
    const { store, runs } = harness();
    store.runStatement("  \n ");
    expect(runs).toHaveLength(0);
    store.runStatement(" SELECT 1 ");
    store.runStatement("SELECT 2");
    expect(runs.map((r) => r.sql)).toEqual([" SELECT 1 "]);
    runs[0].settle(null);
    await flushPromises();
    expect(tokens(store)).toEqual({ explorer: 0, activity: 1 });
    store.runStatement("SELECT 2");
    expect(runs).toHaveLength(2);
  });

  test.each([
    ["REGISTRY  PULL aws", fakeRunSummary({ statements: 1, completed: 1 }), 1],
    ["registrypull aws", fakeRunSummary({ statements: 1, completed: 1 }), 0],
    ["registry pull aws", fakeRunSummary({ statements: 1, completed: 0, failed: true }), 0],
    ["registry pull aws", null, 0],
  ])("%j settling with %j reloads the explorer %d times", async (sql, summary, reloads) => {
    const { store, runs } = harness();
    store.runStatement(sql);
    runs[0].settle(summary);
    await flushPromises();
    expect(tokens(store)).toEqual({ explorer: reloads, activity: 1 });
  });

  test("a run clears the assistant's table from the results panel", async () => {
    const { store, runs } = harness();
    store.agentTable(table());
    expect(store.getSnapshot().resultsOverride?.runId).toBe("agent-c1");
    store.runStatement("SELECT 1");
    expect(store.getSnapshot().resultsOverride).toBeNull();
    runs[0].settle(null);
  });
});

describe("opening statements", () => {
  test("openInEditor trims, ends with a semicolon and a line break, and shows the explorer", () => {
    const { store, opened } = harness();
    store.openInEditor("  select 1  ");
    store.openInEditor("select 2;");
    expect(opened).toEqual(["select 1;\n", "select 2;\n"]);
    expect(store.getSnapshot().view).toBe("explorer");
  });

  test("the explorer's statements open as given; the library's also show the explorer", () => {
    const { store, opened, runs } = harness();
    store.openStatement("SELECT a");
    expect(store.getSnapshot().view).toBe("chat");
    store.runFromExplorer("SELECT b", true);
    store.showStatement("SELECT c");
    expect(opened).toEqual(["SELECT a", "SELECT b\n", "SELECT c"]);
    expect(runs.map((r) => r.sql)).toEqual(["SELECT b"]);
    expect(store.getSnapshot().view).toBe("explorer");
  });
});

describe("the chat", () => {
  test("a message without a model backend opens the model settings and is not sent", () => {
    const { store, sent } = harness();
    expect(store.sendChat("hello")).toBe(false);
    expect(store.getSnapshot().settingsSection).toBe("model");
    expect(sent).toEqual([]);
    const configured = harness({ modelConfigured: true });
    expect(configured.store.sendChat("hello")).toBe(true);
    expect(configured.sent).toEqual(["hello"]);
  });

  test("a saved configuration with a backend closes settings opened for the model, not for the engine", () => {
    const { store } = harness();
    const withBackend = fakeAgentConfig({ inference: { kind: "gemini", model: "m", baseUrl: null, program: null, subagents: false } });
    store.openSettings("engine");
    store.assistantConfigChanged(withBackend);
    expect(store.getSnapshot().settingsSection).toBe("engine");
    store.openSettings("model");
    store.assistantConfigChanged(fakeAgentConfig());
    expect(store.getSnapshot().settingsSection).toBe("model");
    store.assistantConfigChanged(withBackend);
    expect(store.getSnapshot().settingsSection).toBeNull();
  });

  test("a table without columns leaves the results; a provider pull reloads the explorer; a shown table moves to the explorer", () => {
    const { store } = harness();
    store.agentTable(table({ tool: "pull_provider", table: { columns: [], rows: [], totalRows: 0, truncated: false } }));
    expect(store.getSnapshot().resultsOverride).toBeNull();
    expect(tokens(store).explorer).toBe(1);
    store.agentTable(table());
    expect(store.getSnapshot().view).toBe("chat");
    store.showAgentTable(table({ callId: "c2", sql: null, tool: "list_tables" }));
    const shown = store.getSnapshot().resultsOverride!;
    expect([shown.runId, shown.origin, shown.statements[0].sql]).toEqual(["agent-c2", "agent", "list_tables"]);
    expect(store.getSnapshot().view).toBe("explorer");
  });

  test("each ended turn reloads the activity together with ended runs", () => {
    const { store } = harness();
    store.signal("turnEnded");
    store.signal("runEnded");
    expect(tokens(store)).toEqual({ explorer: 0, activity: 2 });
  });
});

describe("the installed providers", () => {
  test("an equal list from a new catalog keeps the held one; a different one replaces it", () => {
    const { store } = harness();
    const catalog = (providers: string[]) => ({ ...emptyCatalog, providers });
    store.reportCatalog(catalog(["aws", "github"]));
    const held = store.getSnapshot().installed;
    const next = catalog(["aws", "github"]);
    store.reportCatalog(next);
    expect(store.getSnapshot().installed).toBe(held);
    expect(store.catalog()).toBe(next);
    store.reportCatalog(catalog(["aws"]));
    expect(store.getSnapshot().installed).toEqual(["aws"]);
  });
});

describe("dragged sizes", () => {
  test("the explorer width stops at 160 and 640 and is stored; the editor height at 80 and 1200", () => {
    const { store, stored } = harness({ storedWidth: 300 });
    store.start();
    store.resizeExplorer(-5000);
    store.resizeExplorer(100);
    store.resizeExplorer(5000);
    expect(stored).toEqual([300, 160, 260, 640]);
    store.resizeEditor(-5000);
    expect(store.getSnapshot().editorHeight).toBe(80);
    store.resizeEditor(5000);
    expect(store.getSnapshot().editorHeight).toBe(1200);
  });

  test("both panes fit the space there is and leave the other pane in view, also when the window shrinks", () => {
    const { store } = harness({ storedWidth: 640 });
    store.measureWorkspace({ width: 800, height: 600 });
    // 600 high: the toolbar (32), the splitter (4) and 96 px of results leave 468 for the editor.
    store.resizeEditor(5000);
    expect(shownSizes(store.getSnapshot())).toEqual({ explorerWidth: 556, editorHeight: 468 });
    store.resizeEditor(-100);
    expect(shownSizes(store.getSnapshot()).editorHeight).toBe(368);
    // A smaller window shows less of both; the chosen sizes return when the window grows again.
    store.measureWorkspace({ width: 500, height: 300 });
    expect(shownSizes(store.getSnapshot())).toEqual({ explorerWidth: 256, editorHeight: 168 });
    store.measureWorkspace({ width: 0, height: 0 });
    store.measureWorkspace({ width: 1400, height: 900 });
    expect(shownSizes(store.getSnapshot())).toEqual({ explorerWidth: 640, editorHeight: 368 });
    // Too little space for both: the pane keeps its own minimum.
    store.measureWorkspace({ width: 300, height: 150 });
    expect(shownSizes(store.getSnapshot())).toEqual({ explorerWidth: 160, editorHeight: 80 });
  });
});

describe("restarts", () => {
  test("the engine counts as restarting until the last of two overlapping restarts answers", async () => {
    const { store, fake } = harness();
    const first = fake.hold("engine_restart");
    store.requestRestart();
    const second = fake.hold("engine_restart");
    store.requestRestart();
    expect(store.getSnapshot().restartsInFlight).toBe(2);
    first.reject({ kind: "internal", message: "ignored" });
    await flushPromises();
    expect(store.getSnapshot().restartsInFlight).toBe(1);
    second.resolve(null);
    await flushPromises();
    expect(store.getSnapshot().restartsInFlight).toBe(0);
  });
});

test("listeners hear each change, and a command that changes nothing is silent", () => {
  const { store } = harness();
  const heard = vi.fn();
  const stop = store.subscribe(heard);
  store.showView("library");
  store.showView("library");
  store.toggleSidebar();
  stop();
  store.toggleSidebar();
  expect(heard).toHaveBeenCalledTimes(2);
  expect(store.getSnapshot()).toMatchObject({ view: "library", sidebarCollapsed: false });
});
