import { useCallback, useMemo } from "react";
import { chatSuggestions, type ToolItem } from "../../views/chat";
import { ChatPanel } from "../../views/ChatPanel";
import { useChatService, useFrameState, useFrameStore, useSteadyServices } from "../frameContext";

/** The chat view, given what the frame holds for it. */
export function ChatHost() {
  const store = useFrameStore();
  const { status, library } = useSteadyServices();
  const chat = useChatService();
  const installed = useFrameState((s) => s.installed);
  const entries = library.index?.entries;
  const suggestions = useMemo(() => chatSuggestions(entries ?? [], installed), [entries, installed]);
  const onShowTable = useCallback(
    (item: ToolItem) => {
      if (!item.table) return;
      store.showAgentTable({
        callId: item.callId,
        tool: item.tool,
        sql: item.sql,
        table: item.table,
        engineNotes: item.engineNotes,
        elapsedMs: item.elapsedMs ?? 0,
      });
    },
    [store],
  );
  const onOpenModelSettings = useCallback(() => store.openSettings("model"), [store]);
  return (
    <ChatPanel
      config={chat.config}
      chat={chat.chat}
      engineRunning={status.state === "running"}
      onSend={store.sendChat}
      onStop={chat.stop}
      onReset={store.newChat}
      onAnswer={chat.answer}
      onSafetyMode={chat.setSafetyMode}
      onOpenInEditor={store.openInEditor}
      onShowTable={onShowTable}
      onOpenModelSettings={onOpenModelSettings}
      suggestions={suggestions}
    />
  );
}
