import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useBackend } from "../backend/context";
import { emptyCatalog, type CompletionCatalog } from "../editor/catalog";
import { defaultEditorText } from "../editor/editorTabs";
import { useEditorTabs } from "../editor/useEditorTabs";
import { EngineBanner } from "../engineStatus/EngineBanner";
import { StatusBar } from "../engineStatus/StatusBar";
import { useEngineStatus } from "../engineStatus/useEngineStatus";
import { MenuBar } from "../menu/MenuBar";
import { isMacUserAgent, shortcutLabel } from "../menu/shortcuts";
import { agentRunState, type RunState } from "../run/runState";
import { useStatementRun } from "../run/useStatementRun";
import { useTheme } from "../theme/useTheme";
import { AboutDialog } from "../views/AboutDialog";
import { ActivityPanel } from "../views/ActivityPanel";
import { AssistantSettings } from "../views/AssistantSettings";
import { chatSuggestions, chatTitle, useChat, type ToolTable } from "../views/chat";
import { ChatPanel } from "../views/ChatPanel";
import type { ExplorerHandle } from "../views/ExplorerPanel";
import { useLibraryIndex } from "../views/library";
import { LibraryPanel } from "../views/LibraryPanel";
import { SettingsDialog, type SettingsSection } from "../views/SettingsDialog";
import { ExplorerWorkspace } from "./ExplorerWorkspace";
import { chosenCommands, disabledCommands, editorTextFor, runPullsProvider } from "./frameRules";
import { pageEditCommand, runFrameCommand } from "./frameCommands";
import { clampEditorHeight, clampExplorerWidth, EDITOR_HEIGHT, readExplorerWidth, writeExplorerWidth } from "./layoutSizes";
import { Sidebar, type ViewId } from "./Sidebar";
import { useWindowShortcuts } from "./useWindowShortcuts";

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((x, i) => x === b[i]);

/** Builds the results panel's record for a table the assistant obtained. */
function agentTableRun(t: ToolTable): RunState {
  return agentRunState(`agent-${t.callId}`, t.sql ?? t.tool, t.table.columns, t.table.rows, t.elapsedMs, t.engineNotes);
}

/** The page's root: menus, engine banner, sidebar, the four views, the status bar and the dialogs. */
export function App() {
  const client = useBackend();
  const status = useEngineStatus();
  const theme = useTheme();
  const isMac = useMemo(() => isMacUserAgent(navigator.userAgent), []);

  const [view, setView] = useState<ViewId>("chat");
  const [collapsed, setCollapsed] = useState(false);
  const [explorerWidth, setExplorerWidth] = useState(() => readExplorerWidth());
  const [editorHeight, setEditorHeight] = useState<number>(EDITOR_HEIGHT.initial);
  const [settingsSection, setSettingsSection] = useState<SettingsSection | null>(null);
  // Restarts asked for by the page and not yet answered; a second may overlap the first.
  const [restartsInFlight, setRestartsInFlight] = useState(0);
  const restarting = restartsInFlight > 0;
  const [explorerRefresh, setExplorerRefresh] = useState(0);
  const [resultsOverride, setResultsOverride] = useState<RunState | null>(null);
  const [activityRefresh, setActivityRefresh] = useState(0);
  const [installed, setInstalled] = useState<string[]>([]);
  const [aboutOpen, setAboutOpen] = useState(false);
  const catalog = useRef<CompletionCatalog>(emptyCatalog);
  const explorer = useRef<ExplorerHandle>(null);

  const statementRun = useStatementRun();
  const tabs = useEditorTabs(defaultEditorText);
  const library = useLibraryIndex();

  const onTable = useCallback((table: ToolTable) => {
    if (table.table.columns.length > 0) setResultsOverride(agentTableRun(table));
    if (table.tool === "pull_provider") setExplorerRefresh((n) => n + 1);
  }, []);
  const chat = useChat(onTable);

  const engineRunning = status.state === "running";
  const engineBusy = restarting || status.state === "starting";
  const runInProgress = statementRun.state.running;
  const canRun = engineRunning && !runInProgress;
  const modelConfigured = chat.config !== null && chat.config.inference !== null;

  useEffect(() => writeExplorerWidth(explorerWidth), [explorerWidth]);

  // The run guard reads the newest state, not the one a stale closure saw.
  const running = useRef(runInProgress);
  running.current = runInProgress;

  const runStatement = useCallback(
    (text: string) => {
      if (running.current || text.trim() === "") return;
      running.current = true;
      setResultsOverride(null);
      void statementRun.run(text).then((summary) => {
        setActivityRefresh((n) => n + 1);
        if (runPullsProvider(text, summary)) setExplorerRefresh((n) => n + 1);
      });
    },
    [statementRun],
  );

  const openInEditor = useCallback(
    (text: string) => {
      setView("explorer");
      tabs.open(editorTextFor(text));
    },
    [tabs],
  );

  const requestRestart = useCallback(() => {
    setRestartsInFlight((n) => n + 1);
    client
      .engineRestart()
      .catch(() => undefined)
      .finally(() => setRestartsInFlight((n) => n - 1));
  }, [client]);

  const newChat = useCallback(() => {
    chat.reset();
    setView("chat");
  }, [chat]);

  const handleCommand = (id: Parameters<typeof runFrameCommand>[0]) =>
    runFrameCommand(id, {
      newChat,
      openSettings: setSettingsSection,
      requestRestart,
      closeWindow: () => void client.closeWindow().catch(() => undefined),
      edit: (command) => {
        const editor = tabs.active();
        if ((command === "undo" || command === "redo") && editor?.hasFocus()) editor[command]();
        else pageEditCommand(command);
      },
      showView: setView,
      goToResource: () => {
        setView("explorer");
        explorer.current?.jump();
      },
      refreshExplorer: () => {
        setExplorerRefresh((n) => n + 1);
        setView("explorer");
      },
      toggleSidebar: () => setCollapsed((was) => !was),
      chooseTheme: theme.choose,
      run: () => {
        setView("explorer");
        runStatement(tabs.active()?.runText() ?? "");
      },
      runSelection: () => {
        setView("explorer");
        runStatement(tabs.active()?.selectionOrStatement() ?? "");
      },
      newTab: () => {
        setView("explorer");
        tabs.open();
      },
      addProvider: () => {
        setView("explorer");
        explorer.current?.addProvider();
      },
      checkUpdates: () => {
        setView("explorer");
        explorer.current?.checkUpdates();
      },
      openLink: (link) => void client.openLink(link).catch(() => undefined),
      revealLog: () => void client.revealLog().catch(() => undefined),
      openAbout: () => setAboutOpen(true),
    });

  useWindowShortcuts(isMac, handleCommand);

  const disabled = disabledCommands({ busy: engineBusy, running: engineRunning, runInProgress });
  const chosen = chosenCommands(theme.choice);
  const title = chatTitle(chat.chat);
  const suggestions = chatSuggestions(library.index?.entries ?? [], installed);
  const runShortcut = shortcutLabel({ key: "Enter" }, isMac);
  const jumpShortcut = shortcutLabel({ key: "p" }, isMac);

  const onCatalog = useCallback((next: CompletionCatalog) => {
    catalog.current = next;
    setInstalled((held) => (sameList(held, next.providers) ? held : [...next.providers]));
  }, []);

  const viewClass = (id: ViewId) => (view === id ? "h-full" : "hidden");

  return (
    <div className="flex h-full flex-col bg-surface-alt text-ink">
      <MenuBar isMac={isMac} onCommand={handleCommand} disabled={disabled} chosen={chosen} />
      <EngineBanner status={status} onRetry={requestRestart} onOpenSettings={() => setSettingsSection("engine")} />
      <div className="flex min-h-0 flex-1">
        <Sidebar
          view={view}
          collapsed={collapsed}
          chatTitle={title}
          chatBusy={chat.chat.busy}
          onToggle={() => setCollapsed((was) => !was)}
          onNewChat={newChat}
          onView={setView}
          onSettings={() => setSettingsSection("engine")}
        />
        <main className="m-2 min-w-0 flex-1 overflow-hidden rounded-xl border border-line bg-surface">
          <div data-view="chat" className={viewClass("chat")}>
            <ChatPanel
              config={chat.config}
              chat={chat.chat}
              engineRunning={engineRunning}
              onSend={(text) => {
                if (!modelConfigured) {
                  setSettingsSection("model");
                  return false;
                }
                chat.send(text);
                return true;
              }}
              onStop={chat.stop}
              onReset={newChat}
              onAnswer={chat.answer}
              onSafetyMode={chat.setSafetyMode}
              onOpenInEditor={openInEditor}
              onShowTable={(item) => {
                const t = item as Partial<ToolTable> & { callId: string; table?: ToolTable["table"] | null };
                if (!t.table) return;
                setResultsOverride(
                  agentTableRun({
                    callId: t.callId,
                    tool: t.tool ?? "",
                    sql: t.sql ?? null,
                    table: t.table,
                    engineNotes: t.engineNotes ?? [],
                    elapsedMs: t.elapsedMs ?? 0,
                  }),
                );
                setView("explorer");
              }}
              onOpenModelSettings={() => setSettingsSection("model")}
              suggestions={suggestions}
            />
          </div>
          <div data-view="explorer" className={viewClass("explorer")}>
            <ExplorerWorkspace
              explorer={explorer}
              tabs={tabs}
              status={status}
              engineRunning={engineRunning}
              canRun={canRun}
              runShortcut={runShortcut}
              jumpShortcut={jumpShortcut}
              explorerWidth={explorerWidth}
              editorHeight={editorHeight}
              onExplorerResize={(delta) => setExplorerWidth((w) => clampExplorerWidth(w + delta))}
              onEditorResize={(delta) => setEditorHeight((h) => clampEditorHeight(h + delta))}
              refreshToken={explorerRefresh}
              catalog={() => catalog.current}
              installed={installed}
              results={resultsOverride ?? statementRun.state}
              onStopWaiting={statementRun.stopWaiting}
              runStatement={runStatement}
              openInEditor={openInEditor}
              onInsert={(text) => tabs.active()?.insert(text)}
              onOpenStatement={(text) => tabs.open(text)}
              onRunStatement={(text, openTab) => {
                if (openTab) tabs.open(`${text}\n`);
                runStatement(text);
              }}
              onCatalog={onCatalog}
            />
          </div>
          <div data-view="library" className={viewClass("library")}>
            <LibraryPanel
              library={library}
              installed={installed}
              onOpenStatement={(text) => {
                setView("explorer");
                tabs.open(text);
              }}
              onAddProvider={() => {
                setView("explorer");
                explorer.current?.addProvider();
              }}
            />
          </div>
          <div data-view="activity" className={viewClass("activity")}>
            <ActivityPanel refreshToken={activityRefresh + chat.turnsEnded} onOpenInEditor={openInEditor} />
          </div>
        </main>
      </div>
      <StatusBar status={status} restarting={restarting} onRestart={requestRestart} />
      {aboutOpen ? <AboutDialog status={status} onClose={() => setAboutOpen(false)} /> : null}
      {settingsSection !== null ? (
        <SettingsDialog status={status} section={settingsSection} onClose={() => setSettingsSection(null)}>
          {chat.config !== null ? (
            <AssistantSettings
              config={chat.config}
              onChanged={(config) => {
                chat.setConfig(config);
                if (settingsSection === "model" && config.inference !== null) setSettingsSection(null);
              }}
            />
          ) : null}
        </SettingsDialog>
      ) : null}
    </div>
  );
}
