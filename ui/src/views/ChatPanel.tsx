import type { AgentConfig } from "../backend/types";
import type { ChatState, ToolTable } from "./chat";

// Stand-in until the chat panel exists. Props as the frame passes them.
export interface ChatPanelProps {
  config: AgentConfig | null;
  chat: ChatState;
  engineRunning: boolean;
  onSend: (text: string) => boolean;
  onStop: () => void;
  onReset: () => void;
  onAnswer: (approvalId: string, decision: "accept" | "decline" | "cancel") => void;
  onSafetyMode: (mode: AgentConfig["safetyMode"]) => void;
  onOpenInEditor: (text: string) => void;
  onShowTable: (item: { callId: string; table?: ToolTable["table"] | null }) => void;
  onOpenModelSettings: () => void;
  suggestions: string[];
}

export function ChatPanel({ config, onOpenModelSettings }: ChatPanelProps) {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 text-ink-muted" data-placeholder="chat">
      <div className="text-[17px] text-ink">Ask about your cloud resources</div>
      {config && config.inference === null ? (
        <button type="button" className="rounded bg-brand px-3 py-1 text-on-brand" onClick={onOpenModelSettings}>
          Choose a model backend
        </button>
      ) : null}
    </div>
  );
}
