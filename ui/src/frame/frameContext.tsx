import { createContext, useContext, useSyncExternalStore, type ReactNode, type RefObject } from "react";
import type { EngineStatus } from "../backend/types";
import type { EditorTabsApi } from "../editor/useEditorTabs";
import type { StatementRun } from "../run/useStatementRun";
import type { useChat } from "../views/chat";
import type { ExplorerHandle } from "../views/ExplorerPanel";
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

const StoreContext = createContext<FrameStore | null>(null);
const ServicesContext = createContext<FrameServices | null>(null);

export function FrameContexts({ store, services, children }: { store: FrameStore; services: FrameServices; children: ReactNode }) {
  return (
    <StoreContext.Provider value={store}>
      <ServicesContext.Provider value={services}>{children}</ServicesContext.Provider>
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

/** The page-wide hooks the frame holds; throws when no frame is above the caller. */
export function useFrameServices(): FrameServices {
  const services = useContext(ServicesContext);
  if (!services) throw new Error("useFrameServices needs the frame's provider above it");
  return services;
}

/** Whether the engine runs, and whether a statement can start now (it runs and no run is going). */
export function runAbility({ status, statementRun }: Pick<FrameServices, "status" | "statementRun">) {
  const engineRunning = status.state === "running";
  return { engineRunning, canRun: engineRunning && !statementRun.state.running };
}
