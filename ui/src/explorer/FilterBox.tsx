import { useRef } from "react";
import { CloseIcon, SearchIcon } from "../theme/icons";

export interface FilterBoxProps {
  text: string;
  disabled: boolean;
  hint: string | null;
  onChange: (text: string) => void;
  /** Enter with a non-blank text. */
  onReadAll: () => void;
}

/** The explorer's filter input with its clear button and hint line. */
export function FilterBox({ text, disabled, hint, onChange, onReadAll }: FilterBoxProps) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <div className="shrink-0 border-b border-line px-2 py-1.5">
      <div className="flex h-6 items-center gap-1 rounded border border-line bg-surface px-1.5 focus-within:border-accent">
        <SearchIcon className="shrink-0 text-ink-muted" />
        <input
          ref={input}
          type="text"
          value={text}
          disabled={disabled}
          placeholder="Filter"
          aria-label="Filter the tree"
          title="Matches provider, service, resource and method names, where they have been loaded"
          spellCheck={false}
          className="min-w-0 flex-1 bg-transparent text-[12px] outline-none"
          onChange={(e) => onChange(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Escape") {
              e.preventDefault();
              onChange("");
            } else if (e.key === "Enter" && text.trim() !== "") {
              e.preventDefault();
              onReadAll();
            }
          }}
        />
        {text !== "" ? (
          <button
            type="button"
            title="Clear the filter (Esc)"
            aria-label="Clear the filter"
            className="inline-flex h-4 w-4 items-center justify-center rounded text-ink-muted hover:text-ink"
            onClick={() => {
              onChange("");
              input.current?.focus();
            }}
          >
            <CloseIcon />
          </button>
        ) : null}
      </div>
      <div role="status" className="mt-1 min-h-0 text-[11px] text-ink-muted empty:hidden">
        {hint ?? ""}
      </div>
    </div>
  );
}
