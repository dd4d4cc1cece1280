import { useEffect, useRef, useState } from "react";

export interface GoToBoxProps {
  /** Looks the text up; resolves with an error text, or null when it went there. */
  onJump: (text: string) => Promise<string | null>;
  onClose: () => void;
}

/** The "provider.service.resource" box over the tree. */
export function GoToBox({ onJump, onClose }: GoToBoxProps) {
  const [text, setText] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );

  const jump = async () => {
    if (busy || text.trim() === "") return;
    setBusy(true);
    const failure = await onJump(text);
    if (!alive.current) return;
    setBusy(false);
    if (failure === null) onClose();
    else setError(failure);
  };

  const message = busy ? "Looking it up" : (error ?? "Enter goes there. Esc closes.");
  return (
    <div className="absolute top-10 right-2 left-2 z-20 rounded border border-line bg-surface p-1.5 shadow-lg">
      <input
        autoFocus
        type="text"
        value={text}
        placeholder="provider.service.resource"
        aria-label="Go to resource"
        spellCheck={false}
        className="h-7 w-full rounded border border-accent bg-surface px-2 font-mono text-[12px] outline-none"
        onChange={(e) => {
          setText(e.target.value);
          setError(null);
        }}
        onBlur={onClose}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.preventDefault();
            e.stopPropagation();
            onClose();
          } else if (e.key === "Enter") {
            e.preventDefault();
            void jump();
          }
        }}
      />
      <div className={["selectable mt-1 text-[12px]", error && !busy ? "text-danger" : "text-ink-muted"].join(" ")}>
        {message}
      </div>
    </div>
  );
}
