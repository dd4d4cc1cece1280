import { chatSuggestions, type ToolTable } from "../../views/chat";
import { ChatPanel } from "../../views/ChatPanel";
import { useFrameServices, useFrameState, useFrameStore } from "../frameContext";

/** The chat view, given what the frame holds for it. */
export function ChatHost() {
  const store = useFrameStore();
  const { chat, status, library } = useFrameServices();
  const installed = useFrameState((s) => s.installed);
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
      onShowTable={(item) => {
        const t = item as Partial<ToolTable> & { callId: string; table?: ToolTable["table"] | null };
        if (!t.table) return;
        store.showAgentTable({
          callId: t.callId,
          tool: t.tool ?? "",
          sql: t.sql ?? null,
          table: t.table,
          engineNotes: t.engineNotes ?? [],
          elapsedMs: t.elapsedMs ?? 0,
        });
      }}
      onOpenModelSettings={() => store.openSettings("model")}
      suggestions={chatSuggestions(library.index?.entries ?? [], installed)}
    />
  );
}
