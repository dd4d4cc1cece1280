import { useEffect, useRef } from "react";
import { CloseIcon, PlusIcon } from "../theme/icons";
import type { TabInfo } from "./editorTabs";
import { revealOffset } from "./tabStripScroll";

export interface EditorTabStripProps {
  tabs: readonly TabInfo[];
  activeId: string;
  onActivate: (id: string) => void;
  onClose: (id: string) => void;
  onNew: () => void;
}

/** Scrolls the strip so the active tab shows whole, its close button included, and "+" after the last tab. */
function revealActiveTab(strip: HTMLElement, newTab: HTMLElement | null) {
  const tab = strip.querySelector<HTMLElement>('[aria-selected="true"]')?.parentElement;
  if (!tab) return;
  const through = tab.nextElementSibling === newTab && newTab ? newTab : tab;
  const origin = strip.getBoundingClientRect().left - strip.scrollLeft;
  const start = tab.getBoundingClientRect().left - origin;
  const end = through.getBoundingClientRect().right - origin;
  const offset = revealOffset(strip.scrollLeft, strip.clientWidth, start, end);
  if (offset !== strip.scrollLeft) strip.scrollLeft = offset;
}

/** The editor's tabs in the toolbar; the active one is kept scrolled into view. */
export function EditorTabStrip({ tabs, activeId, onActivate, onClose, onNew }: EditorTabStripProps) {
  const list = useRef<HTMLDivElement>(null);
  const newTab = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    const element = list.current;
    if (!element) return;
    const reveal = () => revealActiveTab(element, newTab.current);
    reveal();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(reveal);
    observer.observe(element);
    return () => observer.disconnect();
  }, [activeId, tabs.length]);

  return (
    <div
      ref={list}
      role="tablist"
      aria-label="Editor tabs"
      className="flex h-8 min-w-0 flex-1 overflow-x-auto [scrollbar-width:none] [&::-webkit-scrollbar]:hidden"
    >
      {tabs.map((tab) => {
        const active = tab.id === activeId;
        return (
          <div
            key={tab.id}
            className={`group relative flex shrink-0 items-center border-r border-line ${
              active ? "bg-surface text-ink shadow-[inset_0_2px_0_var(--color-accent)]" : "text-ink-muted hover:bg-surface-sunken"
            }`}
          >
            <button
              type="button"
              role="tab"
              aria-selected={active}
              title={tab.title}
              onClick={() => onActivate(tab.id)}
              onAuxClick={(e) => {
                if (e.button === 1) onClose(tab.id);
              }}
              onMouseDown={(e) => {
                if (e.button === 1) e.preventDefault();
              }}
              className="h-full max-w-[220px] truncate pr-1 pl-3 font-mono text-[12px]"
            >
              {tab.title}
            </button>
            <button
              type="button"
              title={`Close ${tab.title}`}
              aria-label={`Close ${tab.title}`}
              onClick={() => onClose(tab.id)}
              className={`mr-1 inline-flex h-5 w-5 items-center justify-center rounded hover:bg-line focus:opacity-100 ${
                active ? "" : "opacity-0 group-hover:opacity-100"
              }`}
            >
              <CloseIcon />
            </button>
          </div>
        );
      })}
      <button
        ref={newTab}
        type="button"
        title="New tab"
        aria-label="New tab"
        onClick={onNew}
        className="inline-flex h-8 w-8 shrink-0 items-center justify-center text-ink-muted hover:bg-surface-sunken hover:text-ink"
      >
        <PlusIcon />
      </button>
    </div>
  );
}
