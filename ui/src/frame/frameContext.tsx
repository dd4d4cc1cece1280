import { createContext, useContext, useMemo, useSyncExternalStore, type ReactNode, type RefObject } from "react";
import type { EngineStatus } from "../backend/types";
import type { EditorTabsApi } from "../editor/useEditorTabs";
import type { StatementRun } from "../run/useStatementRun";
import type { useChat } from "../views/chat";
import type { ExplorerHandle } from "../views/ExplorerPanel";
import { chatTitle } from "../views/chat";
import type { LibrarySource } from "../views/library";
import { refreshToken, type ReloadingView } from "./frameSignals";
import type { FrameState, FrameStore } from "./frameStore";

// How the views reach the frame: its store (state and commands) and the page-wide hooks that it
// holds for them (engine status, editor tabs, statement run, conversation, library index).

export type ChatApi = ReturnType<typeof useChat>;

/** What the frame's provider holds besides its store; a new record whenever one of them changes. */
export interface FrameServices {
  status: EngineStatus;
  tabs: EditorTabsApi;
  statementRun: StatementRun;
  chat: ChatApi;
  library: LibrarySource;
  /** Cmd stands for Ctrl in the shortcuts shown and handled. */
  isMac: boolean;
  explorer: RefObject<ExplorerHandle | null>;
}

/** The services that change seldom: the engine status, the tabs, the library and the fixed ones. */
export type SteadyServices = Omit<FrameServices, "statementRun" | "chat">;

/** What the frame itself shows of the statement run and the conversation. */
export interface FrameSummary {
  runInProgress: boolean;
  chatTitle: string | null;
  chatBusy: boolean;
}

// A streaming result changes the statement run many times a second, a streaming answer the
// conversation: each lives in a context of its own, so only the views that show it render again.
const StoreContext = createContext<FrameStore | null>(null);
const SteadyContext = createContext<SteadyServices | null>(null);
const RunContext = createContext<StatementRun | null>(null);
const ChatContext = createContext<ChatApi | null>(null);
const SummaryContext = createContext<FrameSummary | null>(null);

export function FrameContexts({ store, services, children }: { store: FrameStore; services: FrameServices; children: ReactNode }) {
  const { status, tabs, library, isMac, explorer, statementRun, chat } = services;
  const steady = useMemo(() => ({ status, tabs, library, isMac, explorer }), [status, tabs, library, isMac, explorer]);
  const runInProgress = statementRun?.state.running ?? false;
  const title = chat ? chatTitle(chat.chat) : null;
  const chatBusy = chat?.chat.busy ?? false;
  const summary = useMemo(() => ({ runInProgress, chatTitle: title, chatBusy }), [runInProgress, title, chatBusy]);
  return (
    <StoreContext.Provider value={store}>
      <SteadyContext.Provider value={steady}>
        <RunContext.Provider value={statementRun}>
          <ChatContext.Provider value={chat}>
            <SummaryContext.Provider value={summary}>{children}</SummaryContext.Provider>
          </ChatContext.Provider>
        </RunContext.Provider>
      </SteadyContext.Provider>
    </StoreContext.Provider>
  );
}

/** The frame's store, for its commands; throws when no frame is above the caller. */
export function useFrameStore(): FrameStore {
  const store = useContext(StoreContext);
  if (!store) throw new Error("useFrameStore needs the frame's provider above it");
  return store;
}

/**
 * One value of the frame's state; the caller renders again only when that value changes. `select`
 * must return a field or a value built from fields that compares equal with `Object.is`.
 */
export function useFrameState<T>(select: (state: FrameState) => T): T {
  const store = useFrameStore();
  return useSyncExternalStore(store.subscribe, () => select(store.getSnapshot()));
}

/** The refresh token of a view that reloads on frame signals (see `reloadsOn`). */
export function useRefreshToken(view: ReloadingView): number {
  return useFrameState((state) => refreshToken(state.signals, view));
}

function needed<T>(value: T | null, hook: string): T {
  if (value === null) throw new Error(`${hook} needs the frame's provider above it`);
  return value;
}

/** The services that change seldom; the caller does not render again for a run or a turn. */
export function useSteadyServices(): SteadyServices {
  return needed(useContext(SteadyContext), "useSteadyServices");
}

/** The statement run; the caller renders again as its results arrive. */
export function useStatementRunService(): StatementRun {
  return needed(useContext(RunContext), "useStatementRunService");
}

/** The conversation; the caller renders again as its answers arrive. */
export function useChatService(): ChatApi {
  return needed(useContext(ChatContext), "useChatService");
}

/** Whether a run is going and the conversation's title and state, as the frame shows them. */
export function useFrameSummary(): FrameSummary {
  return needed(useContext(SummaryContext), "useFrameSummary");
}

/** Whether the engine runs, and whether a statement can start now (it runs and no run is going). */
export function runAbility(status: EngineStatus, runInProgress: boolean) {
  const engineRunning = status.state === "running";
  return { engineRunning, canRun: engineRunning && !runInProgress };
}
