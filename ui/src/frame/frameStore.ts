import type { BackendClient } from "../backend/client";
import type { AgentConfig, LinkTarget, RunSummary } from "../backend/types";
import { emptyCatalog, type CompletionCatalog } from "../editor/catalog";
import type { SqlEditorHandle } from "../editor/SqlEditor";
import { agentRunState, type RunState } from "../run/runState";
import type { ToolTable } from "../views/chat";
import type { ExplorerHandle } from "../views/ExplorerPanel";
import type { SettingsSection } from "../views/SettingsDialog";
import { noSignals, type FrameSignal, type SignalCounts } from "./frameSignals";
import { editorTextFor, runPullsProvider } from "./frameRules";
import { pageEditCommand, type EditCommand } from "./pageEdit";
import {
  EDITOR_HEIGHT,
  fitEditorHeight,
  fitExplorerWidth,
  readExplorerWidth,
  writeExplorerWidth,
  type WorkspaceSpace,
} from "./layoutSizes";

// Everything the page's views share: which view shows, the dragged sizes, the dialogs, the
// assistant's table in the results panel, the installed providers, and the signals between views.
// A plain class with explicit commands, so the frame's rules can be tested without React; views
// read it through `useFrameState` and call its commands through `useFrameStore`.

export type ViewId = "chat" | "explorer" | "library" | "activity";

export interface FrameState {
  view: ViewId;
  sidebarCollapsed: boolean;
  /** The widths and heights the user chose; what is shown also fits `space` (see `shownSizes`). */
  explorerWidth: number;
  editorHeight: number;
  /** The explorer view's size, once laid out. */
  space: WorkspaceSpace | null;
  /** The open settings dialog's section, or null while it is closed. */
  settingsSection: SettingsSection | null;
  aboutOpen: boolean;
  /** Restarts asked for by the page and not yet answered; a second may overlap the first. */
  restartsInFlight: number;
  /** The assistant's table shown in the results panel instead of the operator's run. */
  resultsOverride: RunState | null;
  /** Provider names of the latest catalog; replaced only when the list differs. */
  installed: readonly string[];
  signals: SignalCounts;
}

/** What the frame drives but other parts own: the run hook, the editor tabs, the explorer and the chat. */
export interface FramePorts {
  /** Runs SQL unchanged; resolves with the summary, or null when the run failed. Never rejects. */
  runQuery(sql: string): Promise<RunSummary | null>;
  /** Opens a new editor tab with the text (none by default) and makes it active. */
  openTab(text?: string): void;
  activeEditor(): SqlEditorHandle | undefined;
  explorer(): ExplorerHandle | null;
  sendChat(text: string): void;
  resetChat(): void;
  setChatConfig(config: AgentConfig): void;
  /** The assistant configuration has loaded and names a model backend. */
  modelConfigured(): boolean;
}

export interface WidthStorage {
  read(): number;
  write(width: number): void;
}

const pageWidthStorage: WidthStorage = { read: () => readExplorerWidth(), write: (w) => writeExplorerWidth(w) };

const unconnected = (): never => {
  throw new Error("the frame store has no ports yet");
};
const noPorts: FramePorts = {
  runQuery: unconnected,
  openTab: unconnected,
  activeEditor: () => undefined,
  explorer: () => null,
  sendChat: unconnected,
  resetChat: unconnected,
  setChatConfig: unconnected,
  modelConfigured: () => false,
};

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((x, i) => x === b[i]);

/** The results panel's record for a table the assistant obtained. */
export function agentTableRun(t: ToolTable): RunState {
  return agentRunState(`agent-${t.callId}`, t.sql ?? t.tool, t.table.columns, t.table.rows, t.elapsedMs, t.engineNotes);
}

/** The explorer width and editor height as shown: the user's choice fitted into the space there is. */
export function shownSizes(state: FrameState): { explorerWidth: number; editorHeight: number } {
  return {
    explorerWidth: fitExplorerWidth(state.explorerWidth, state.space),
    editorHeight: fitEditorHeight(state.editorHeight, state.space),
  };
}

export class FrameStore {
  private state: FrameState;
  private listeners = new Set<() => void>();
  private ports: FramePorts = noPorts;
  // Kept without a render: completion reads it when it needs it.
  private latestCatalog: CompletionCatalog = emptyCatalog;
  // Set from the start of a run until it settles; guards against a second run.
  private running = false;

  constructor(
    private readonly client: BackendClient,
    private readonly widths: WidthStorage = pageWidthStorage,
  ) {
    this.state = {
      view: "chat",
      sidebarCollapsed: false,
      explorerWidth: widths.read(),
      editorHeight: EDITOR_HEIGHT.initial,
      space: null,
      settingsSection: null,
      aboutOpen: false,
      restartsInFlight: 0,
      resultsOverride: null,
      installed: [],
      signals: noSignals,
    };
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): FrameState => this.state;

  /** Hands the store the latest ports; the frame's provider does this on every render. */
  connect(ports: FramePorts) {
    this.ports = ports;
  }

  /** Writes the explorer width back to storage, as the frame does when it mounts. */
  start = () => this.widths.write(this.state.explorerWidth);

  private update(change: Partial<FrameState>) {
    this.state = { ...this.state, ...change };
    for (const listener of [...this.listeners]) listener();
  }

  // ---- views, sidebar and sizes ----

  showView = (view: ViewId) => {
    if (view !== this.state.view) this.update({ view });
  };

  toggleSidebar = () => this.update({ sidebarCollapsed: !this.state.sidebarCollapsed });

  /** One movement of the explorer splitter: the shown width plus the movement, fitted. */
  resizeExplorer = (delta: number) => {
    const width = fitExplorerWidth(shownSizes(this.state).explorerWidth + delta, this.state.space);
    if (width === this.state.explorerWidth) return;
    this.update({ explorerWidth: width });
    this.widths.write(width);
  };

  /** One movement of the editor splitter: the shown height plus the movement, fitted. */
  resizeEditor = (delta: number) => {
    const height = fitEditorHeight(shownSizes(this.state).editorHeight + delta, this.state.space);
    if (height !== this.state.editorHeight) this.update({ editorHeight: height });
  };

  /** The explorer view's new size; a hidden view measures nothing and changes nothing. */
  measureWorkspace = (space: WorkspaceSpace) => {
    if (space.width <= 0 || space.height <= 0) return;
    const held = this.state.space;
    if (held && held.width === space.width && held.height === space.height) return;
    this.update({ space: { width: space.width, height: space.height } });
  };

  // ---- dialogs and the window ----

  openSettings = (section: SettingsSection) => this.update({ settingsSection: section });
  closeSettings = () => this.update({ settingsSection: null });
  openAbout = () => this.update({ aboutOpen: true });
  closeAbout = () => this.update({ aboutOpen: false });

  /** The assistant settings saved a configuration; a dialog opened for choosing a model then closes. */
  assistantConfigChanged = (config: AgentConfig) => {
    this.ports.setChatConfig(config);
    if (this.state.settingsSection === "model" && config.inference !== null) this.closeSettings();
  };

  /** Restarts the engine; its outcome shows through the engine's status events. */
  requestRestart = () => {
    this.update({ restartsInFlight: this.state.restartsInFlight + 1 });
    this.client
      .engineRestart()
      .catch(() => undefined)
      .finally(() => this.update({ restartsInFlight: this.state.restartsInFlight - 1 }));
  };

  closeWindow = () => void this.client.closeWindow().catch(() => undefined);
  openLink = (link: LinkTarget) => void this.client.openLink(link).catch(() => undefined);
  revealLog = () => void this.client.revealLog().catch(() => undefined);

  /** Undo and redo go to the editor that has the focus; everything else to the page's own action. */
  edit = (command: EditCommand) => {
    const editor = this.ports.activeEditor();
    if ((command === "undo" || command === "redo") && editor?.hasFocus()) editor[command]();
    else pageEditCommand(command);
  };

  // ---- signals ----

  /** Raises a signal; the views that reload on it see their refresh token move. */
  signal = (name: FrameSignal) => this.update({ signals: { ...this.state.signals, [name]: this.state.signals[name] + 1 } });

  // ---- statements and the editor ----

  /** The one entry for running SQL: refuses blank text and a second run. */
  runStatement = (text: string) => {
    if (this.running || text.trim() === "") return;
    this.running = true;
    if (this.state.resultsOverride !== null) this.update({ resultsOverride: null });
    void this.ports
      .runQuery(text)
      .catch(() => null)
      .then((summary) => {
        this.running = false;
        this.signal("runEnded");
        if (runPullsProvider(text, summary)) this.signal("providersChanged");
      });
  };

  /** Runs the active editor's text (the selection, or everything) from the explorer view. */
  runActiveEditor = () => {
    this.showView("explorer");
    this.runStatement(this.ports.activeEditor()?.runText() ?? "");
  };

  /** Runs the selection, or the statement at the cursor, from the explorer view. */
  runSelection = () => {
    this.showView("explorer");
    this.runStatement(this.ports.activeEditor()?.selectionOrStatement() ?? "");
  };

  /** Opens a statement in a new tab: trimmed, ending with ";" and a line break. */
  openInEditor = (text: string) => {
    this.showView("explorer");
    this.ports.openTab(editorTextFor(text));
  };

  /** Opens a statement in a new tab, as given (the explorer's statements). */
  openStatement = (text: string) => this.ports.openTab(text);

  /** Shows the explorer view and opens a statement in a new tab, as given (the library's statements). */
  showStatement = (text: string) => {
    this.showView("explorer");
    this.ports.openTab(text);
  };

  newTab = () => {
    this.showView("explorer");
    this.ports.openTab();
  };

  /** The explorer runs a statement, and shows it in a new tab first when asked to. */
  runFromExplorer = (text: string, openTab: boolean) => {
    if (openTab) this.ports.openTab(`${text}\n`);
    this.runStatement(text);
  };

  /** Inserts text into the active editor at its selection. */
  insert = (text: string) => this.ports.activeEditor()?.insert(text);

  // ---- the explorer ----

  goToResource = () => {
    this.showView("explorer");
    this.ports.explorer()?.jump();
  };

  addProvider = () => {
    this.showView("explorer");
    this.ports.explorer()?.addProvider();
  };

  checkUpdates = () => {
    this.showView("explorer");
    this.ports.explorer()?.checkUpdates();
  };

  refreshExplorer = () => {
    this.signal("providersChanged");
    this.showView("explorer");
  };

  /** The explorer's latest completion catalog; the installed providers follow its list. */
  reportCatalog = (catalog: CompletionCatalog) => {
    this.latestCatalog = catalog;
    if (!sameList(this.state.installed, catalog.providers)) this.update({ installed: [...catalog.providers] });
  };

  catalog = (): CompletionCatalog => this.latestCatalog;

  // ---- the chat ----

  newChat = () => {
    this.ports.resetChat();
    this.showView("chat");
  };

  /** Sends a chat message, or opens the model settings while no model backend is configured. */
  sendChat = (text: string): boolean => {
    if (!this.ports.modelConfigured()) {
      this.openSettings("model");
      return false;
    }
    this.ports.sendChat(text);
    return true;
  };

  /** A finished tool call's table: shown in the results panel; a provider pull reloads the explorer. */
  agentTable = (table: ToolTable) => {
    if (table.table.columns.length > 0) this.update({ resultsOverride: agentTableRun(table) });
    if (table.tool === "pull_provider") this.signal("providersChanged");
  };

  /** The user asked to see a tool call's table: the results panel shows it in the explorer view. */
  showAgentTable = (table: ToolTable) => {
    this.update({ resultsOverride: agentTableRun(table) });
    this.showView("explorer");
  };
}
