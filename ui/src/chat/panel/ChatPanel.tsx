import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { AgentConfig, ApprovalDecision, SafetyMode } from "../../backend/types";
import { IconButton } from "../../theme/IconButton";
import { NewChatIcon, Spinner } from "../../theme/icons";
import type { ChatState, ToolItem } from "../model/chatTypes";
import { chatTitle, pendingApprovals, scrollKey } from "../model/chatVocabulary";
import { layoutConversation } from "../turns/layoutConversation";
import { TurnBlockView, type TurnActions } from "../turns/TurnBlockView";
import { backendSummary } from "./backendTexts";
import { Composer } from "./Composer";
import { ItemBlock } from "./ItemBlock";

export interface ChatPanelProps {
  config: AgentConfig | null;
  chat: ChatState;
  engineRunning: boolean;
  /** True when the message was taken; false when the frame opened the model settings instead. */
  onSend: (text: string) => boolean;
  onStop: () => void;
  onReset: () => void;
  onAnswer: (approvalId: string, decision: ApprovalDecision) => void;
  onSafetyMode: (mode: SafetyMode) => void;
  onOpenInEditor: (text: string) => void;
  onShowTable: (item: ToolItem) => void;
  onOpenModelSettings: () => void;
  suggestions: readonly string[];
}

/** A function of stable identity that always calls the newest `fn`: chart blocks redraw only when their data changes. */
function useStableCallback<A extends unknown[]>(fn: (...args: A) => void): (...args: A) => void {
  const latest = useRef(fn);
  latest.current = fn;
  return useCallback((...args: A) => latest.current(...args), []);
}

/** The chat view: an empty state with suggestions, or the conversation, and the composer. */
export function ChatPanel(props: ChatPanelProps) {
  const { config, chat, engineRunning, onSend, onStop, onReset, onSafetyMode, onOpenModelSettings, suggestions } = props;
  const [draft, setDraft] = useState("");
  const end = useRef<HTMLDivElement>(null);
  const textarea = useRef<HTMLTextAreaElement>(null);
  const onOpenInEditor = useStableCallback(props.onOpenInEditor);
  const onShowTable = useStableCallback(props.onShowTable);
  const onAnswer = useStableCallback(props.onAnswer);
  // Braced: a browser whose scrolling returns a promise must not hand it to React as a clean-up.
  const followEnd = useCallback(() => {
    end.current?.scrollIntoView?.({ block: "end" });
  }, []);
  // A long answer is mounted several slices to a frame: the log follows them once per frame.
  const followFrame = useRef(0);
  const followNextFrame = useCallback(() => {
    if (followFrame.current !== 0) return;
    followFrame.current = requestAnimationFrame(() => {
      followFrame.current = 0;
      followEnd();
    });
  }, [followEnd]);
  useEffect(() => () => cancelAnimationFrame(followFrame.current), []);
  const actions = useMemo<TurnActions>(
    () => ({ onOpenInEditor, onShowTable, onAnswer, onGrow: followNextFrame }),
    [onOpenInEditor, onShowTable, onAnswer, followNextFrame],
  );
  const blocks = useMemo(() => layoutConversation(chat), [chat]);
  const backend = useMemo(() => backendSummary(config), [config]);
  const waiting = pendingApprovals(chat).length > 0;
  const follow = scrollKey(chat);

  useEffect(() => followEnd(), [follow, waiting, followEnd]);

  const send = () => {
    if (chat.busy || !engineRunning || draft.trim() === "") return;
    if (onSend(draft)) setDraft("");
  };

  const composer = (
    <Composer
      config={config}
      draft={draft}
      busy={chat.busy}
      waiting={waiting}
      engineRunning={engineRunning}
      onDraft={setDraft}
      onSend={send}
      onStop={onStop}
      onSafetyMode={onSafetyMode}
      onOpenModelSettings={onOpenModelSettings}
      textareaRef={textarea}
    />
  );

  if (chat.items.length === 0) {
    return (
      <div className="flex h-full overflow-auto px-6 py-8" data-chat="empty">
        <div className="m-auto flex w-full max-w-[720px] flex-col gap-3">
          <h1 className="m-0 text-[26px] font-light">What do you want to query?</h1>
          <p className="m-0 mb-2 text-ink-muted">
            Ask about your cloud and SaaS providers in plain language. The assistant works through the engine and shows every statement it runs as SQL.
          </p>
          {composer}
          <div className="flex flex-wrap gap-2">
            {suggestions.map((text) => (
              <button
                key={text}
                type="button"
                className="h-7 rounded-full border border-line px-3 text-[12px] hover:bg-surface-sunken"
                onClick={() => {
                  setDraft(text);
                  textarea.current?.focus();
                }}
              >
                {text}
              </button>
            ))}
          </div>
        </div>
      </div>
    );
  }

  const activeSteps = blocks.some((block) => block.kind === "steps" && block.active);
  return (
    <div className="flex h-full flex-col" data-chat="conversation">
      <div className="flex h-9 shrink-0 items-center gap-2 px-2">
        <span className="w-6 shrink-0" />
        <span className="min-w-0 flex-1 truncate text-center text-ink-muted">{chatTitle(chat, 80)}</span>
        <IconButton label="New chat" disabled={chat.busy} onClick={onReset}>
          <NewChatIcon />
        </IconButton>
      </div>
      <div role="log" aria-label="Conversation" className="min-h-0 flex-1 overflow-auto">
        <div className="mx-auto flex max-w-[860px] flex-col gap-3 px-6 py-3">
          {blocks.map((block) =>
            block.kind === "item" ? (
              <ItemBlock key={block.key} item={block.item} backend={backend} />
            ) : (
              <TurnBlockView key={block.key} block={block} actions={actions} />
            ),
          )}
          {chat.busy && !activeSteps ? (
            <div className="flex items-center gap-1 text-ink-muted" data-working>
              <Spinner /> Working
            </div>
          ) : null}
          <div ref={end} />
        </div>
      </div>
      <div className="shrink-0 px-6 pt-1 pb-4">
        <div className="mx-auto max-w-[860px]">{composer}</div>
      </div>
    </div>
  );
}
