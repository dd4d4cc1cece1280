import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useBackend } from "../backend/context";
import { defaultEditorText } from "../editor/editorTabs";
import { useEditorTabs } from "../editor/useEditorTabs";
import { useEngineStatus } from "../engineStatus/useEngineStatus";
import { isMacUserAgent } from "../menu/shortcuts";
import { useStatementRun } from "../run/useStatementRun";
import { useChat } from "../views/chat";
import type { ExplorerHandle } from "../views/ExplorerPanel";
import { useLibraryIndex } from "../views/library";
import { FrameContexts } from "./frameContext";
import { FrameStore } from "./frameStore";

/**
 * Holds the frame's store and the page-wide hooks, and connects the two: the store drives the
 * statement run, the editor tabs, the explorer and the conversation through ports that always
 * reach the latest render's hooks.
 */
export function FrameProvider({ children }: { children: ReactNode }) {
  const client = useBackend();
  const [store] = useState(() => new FrameStore(client));
  const status = useEngineStatus();
  const statementRun = useStatementRun();
  const tabs = useEditorTabs(defaultEditorText);
  const library = useLibraryIndex();
  const chat = useChat(store.agentTable);
  const explorer = useRef<ExplorerHandle>(null);
  const isMac = useMemo(() => isMacUserAgent(navigator.userAgent), []);

  store.connect({
    runQuery: statementRun.run,
    openTab: tabs.open,
    activeEditor: tabs.active,
    explorer: () => explorer.current,
    sendChat: chat.send,
    resetChat: chat.reset,
    setChatConfig: chat.setConfig,
    modelConfigured: () => chat.config !== null && chat.config.inference !== null,
  });

  useEffect(store.start, [store]);
  useTurnSignals(store, chat.turnsEnded);

  const services = { status, tabs, statementRun, chat, library, isMac, explorer };
  return (
    <FrameContexts store={store} services={services}>
      {children}
    </FrameContexts>
  );
}

// The conversation counts the turns that ended; each change of that count is a "turnEnded" signal.
function useTurnSignals(store: FrameStore, turnsEnded: number) {
  const seen = useRef(turnsEnded);
  useEffect(() => {
    if (turnsEnded === seen.current) return;
    seen.current = turnsEnded;
    store.signal("turnEnded");
  }, [store, turnsEnded]);
}
