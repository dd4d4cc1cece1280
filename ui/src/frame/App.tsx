import { EngineBanner } from "../engineStatus/EngineBanner";
import { StatusBar } from "../engineStatus/StatusBar";
import { MenuBar } from "../menu/MenuBar";
import { useTheme } from "../theme/useTheme";
import { frameActions, runFrameCommand } from "./frameCommands";
import { useFrameState, useFrameStore, useFrameSummary, useSteadyServices } from "./frameContext";
import { FrameDialogs } from "./FrameDialogs";
import { FrameProvider } from "./FrameProvider";
import { chosenCommands, disabledCommands } from "./frameRules";
import { viewHosts } from "./hosts/viewHosts";
import { Sidebar } from "./Sidebar";
import { useWindowShortcuts } from "./useWindowShortcuts";
import type { CommandId } from "../menu/applicationMenus";

/** The page's root: menus, engine banner, sidebar, the four views, the status bar and the dialogs. */
export function App() {
  return (
    <FrameProvider>
      <FrameLayout />
    </FrameProvider>
  );
}

function FrameLayout() {
  const store = useFrameStore();
  const { status, isMac } = useSteadyServices();
  const { runInProgress, chatTitle, chatBusy } = useFrameSummary();
  const theme = useTheme();
  const view = useFrameState((s) => s.view);
  const collapsed = useFrameState((s) => s.sidebarCollapsed);
  const restarting = useFrameState((s) => s.restartsInFlight > 0);

  const handleCommand = (id: CommandId) => runFrameCommand(id, frameActions(store, theme.choose));
  useWindowShortcuts(isMac, handleCommand);

  const disabled = disabledCommands({
    busy: restarting || status.state === "starting",
    running: status.state === "running",
    runInProgress,
  });

  return (
    <div className="flex h-full flex-col bg-surface-alt text-ink">
      <MenuBar isMac={isMac} onCommand={handleCommand} disabled={disabled} chosen={chosenCommands(theme.choice)} />
      <EngineBanner status={status} onRetry={store.requestRestart} onOpenSettings={() => store.openSettings("engine")} />
      <div className="flex min-h-0 flex-1">
        <Sidebar
          view={view}
          collapsed={collapsed}
          chatTitle={chatTitle}
          chatBusy={chatBusy}
          onToggle={store.toggleSidebar}
          onNewChat={store.newChat}
          onView={store.showView}
          onSettings={() => store.openSettings("engine")}
        />
        <main className="m-2 min-w-0 flex-1 overflow-hidden rounded-xl border border-line bg-surface">
          {viewHosts.map(({ id, Host }) => (
            <div key={id} data-view={id} className={view === id ? "h-full" : "hidden"}>
              <Host />
            </div>
          ))}
        </main>
      </div>
      <StatusBar status={status} restarting={restarting} onRestart={store.requestRestart} />
      <FrameDialogs />
    </div>
  );
}
