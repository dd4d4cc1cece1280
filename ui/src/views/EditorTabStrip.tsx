import type { TabInfo } from "../editor/editorTabs";
import { PlusIcon } from "../theme/icons";
import { IconButton } from "../theme/IconButton";

// Stand-in until the tab strip exists. Props as the frame passes them.
export interface EditorTabStripProps {
  tabs: readonly TabInfo[];
  activeId: string;
  onActivate: (id: string) => void;
  onClose: (id: string) => void;
  onNew: () => void;
}

export function EditorTabStrip({ tabs, activeId, onActivate, onNew }: EditorTabStripProps) {
  return (
    <div role="tablist" aria-label="Editor tabs" className="flex min-w-0 items-center gap-1 overflow-hidden">
      {tabs.map((tab) => (
        <button
          key={tab.id}
          type="button"
          role="tab"
          aria-selected={tab.id === activeId}
          className="h-6 truncate rounded px-2 aria-selected:bg-surface"
          onClick={() => onActivate(tab.id)}
        >
          {tab.title}
        </button>
      ))}
      <IconButton label="New tab" onClick={onNew}>
        <PlusIcon />
      </IconButton>
    </div>
  );
}
