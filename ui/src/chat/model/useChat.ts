import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from "react";
import { useBackend } from "../../backend/context";
import type { AgentConfig, AgentEvent, ApprovalDecision, SafetyMode } from "../../backend/types";
import { toUiError } from "../../backend/uiError";
import { chatReducer } from "./chatReducer";
import { initialChatState, type ToolTable } from "./chatTypes";

// Owns the conversation and the assistant's configuration, and makes the conversation's backend
// calls. The frame creates it once for the life of the page.

interface OpenCall {
  tool: string;
  sql: string | null;
}

export function useChat(onTable: (table: ToolTable) => void) {
  const client = useBackend();
  const [config, setConfig] = useState<AgentConfig | null>(null);
  const [chat, dispatch] = useReducer(chatReducer, initialChatState);
  const [turnsEnded, setTurnsEnded] = useState(0);
  // The calls started and not yet finished in the current turn: a finished call's table is
  // reported with the tool and statement its start named.
  const openCalls = useRef(new Map<string, OpenCall>());
  const latestOnTable = useRef(onTable);
  latestOnTable.current = onTable;
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    client.agent.config().then(
      (loaded) => {
        if (live.current) setConfig(loaded);
      },
      () => undefined,
    );
    return () => {
      live.current = false;
    };
  }, [client]);

  const handleMessage = useCallback((message: AgentEvent) => {
    dispatch({ type: "event", event: message });
    if (message.event === "toolCallStarted") {
      openCalls.current.set(message.data.id, { tool: message.data.tool, sql: message.data.sql ?? null });
    } else if (message.event === "toolCallFinished") {
      const { id, isError, table, engineNotes, elapsedMs } = message.data;
      const started = openCalls.current.get(id);
      openCalls.current.delete(id);
      if (table && !isError) {
        latestOnTable.current({ callId: id, tool: started?.tool ?? "", sql: started?.sql ?? null, table, engineNotes, elapsedMs });
      }
    }
  }, []);

  const send = useCallback(
    (text: string) => {
      const trimmed = text.trim();
      if (trimmed === "") return;
      dispatch({ type: "sent", text: trimmed });
      const turnEnded = () => {
        openCalls.current.clear();
        setTurnsEnded((n) => n + 1);
      };
      client.agent.send(trimmed, handleMessage).then(
        (summary) => {
          dispatch({ type: "finished", summary });
          turnEnded();
        },
        (failure) => {
          dispatch({ type: "failed", error: toUiError(failure) });
          turnEnded();
        },
      );
    },
    [client, handleMessage],
  );

  const stop = useCallback(() => {
    client.agent.stop().catch(() => undefined);
  }, [client]);

  const answer = useCallback(
    (approvalId: string, decision: ApprovalDecision) => {
      dispatch({ type: "answered", id: approvalId, decision });
      client.agent.approve(approvalId, decision).catch(() => undefined);
    },
    [client],
  );

  const reset = useCallback(() => {
    dispatch({ type: "reset" });
    client.agent.reset().catch(() => undefined);
  }, [client]);

  const setSafetyMode = useCallback(
    (mode: SafetyMode) => {
      setConfig((current) => (current ? { ...current, safetyMode: mode } : current));
      client.agent.setSafetyMode(mode).then(
        (stored) => {
          if (live.current) setConfig((current) => (current ? { ...current, safetyMode: stored } : current));
        },
        () => undefined,
      );
    },
    [client],
  );

  return useMemo(
    () => ({ config, setConfig, chat, send, stop, answer, reset, setSafetyMode, turnsEnded }),
    [config, chat, send, stop, answer, reset, setSafetyMode, turnsEnded],
  );
}

export type ChatApi = ReturnType<typeof useChat>;
