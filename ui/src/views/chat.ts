import { useCallback, useEffect, useState } from "react";
import { useBackend } from "../backend/context";
import type { AgentConfig, ApprovalDecision, LibraryEntry, ResultTable, SafetyMode } from "../backend/types";

// Stand-in until the conversation model exists: the names and shapes the frame uses of it.

export interface ToolTable {
  callId: string;
  tool: string;
  sql: string | null;
  table: ResultTable;
  engineNotes: string[];
  elapsedMs: number;
}

export interface ChatState {
  items: unknown[];
  busy: boolean;
}

export const initialChatState: ChatState = { items: [], busy: false };

export function useChat(_onTable: (table: ToolTable) => void) {
  const client = useBackend();
  const [config, setConfig] = useState<AgentConfig | null>(null);
  const [chat, setChat] = useState<ChatState>(initialChatState);
  useEffect(() => {
    let live = true;
    client.agent.config().then(
      (loaded) => live && setConfig(loaded),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [client]);
  const reset = useCallback(() => {
    setChat(initialChatState);
    client.agent.reset().catch(() => undefined);
  }, [client]);
  return {
    config,
    setConfig,
    chat,
    send: (_text: string) => {},
    stop: () => {},
    answer: (_approvalId: string, _decision: ApprovalDecision) => {},
    reset,
    setSafetyMode: (_mode: SafetyMode) => {},
    turnsEnded: 0,
  };
}

export function chatTitle(_chat: ChatState, _max = 44): string | null {
  return null;
}

export function chatSuggestions(_entries: readonly LibraryEntry[], _installed: readonly string[]): string[] {
  return [];
}
