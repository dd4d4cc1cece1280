import type { ReactNode } from "react";
import { ExplorerIcon, HistoryIcon, LibraryIcon, NewChatIcon, SettingsIcon, SidebarIcon, Spinner } from "../theme/icons";
import { Wordmark } from "../theme/Wordmark";
import type { ViewId } from "./frameStore";

export interface SidebarProps {
  view: ViewId;
  collapsed: boolean;
  chatTitle: string | null;
  chatBusy: boolean;
  onToggle: () => void;
  onNewChat: () => void;
  onView: (view: ViewId) => void;
  onSettings: () => void;
}

interface SidebarItemProps {
  icon: ReactNode;
  label: string;
  tooltip?: string;
  active?: boolean;
  collapsed: boolean;
  iconOnly?: boolean;
  onClick: () => void;
  children?: ReactNode;
}

function SidebarItem({ icon, label, tooltip, active, collapsed, iconOnly, onClick, children }: SidebarItemProps) {
  const narrow = collapsed || iconOnly;
  return (
    <button
      type="button"
      title={tooltip ?? label}
      aria-label={label}
      aria-current={active ? "page" : undefined}
      onClick={onClick}
      className={
        "flex h-8 shrink-0 items-center gap-2 rounded-lg hover:bg-surface-sunken " +
        (narrow ? "w-8 justify-center " : "w-full px-2 ") +
        (active ? "bg-surface-sunken font-medium" : "")
      }
    >
      <span className={`inline-flex [&>svg]:h-4 [&>svg]:w-4 ${active ? "text-accent" : "text-ink-muted"}`}>{icon}</span>
      {narrow ? null : <span className="min-w-0 flex-1 truncate text-left">{label}</span>}
      {narrow ? null : children}
    </button>
  );
}

/** The sidebar: the menu toggle, new chat, the three other views, the current chat and Settings. */
export function Sidebar({ view, collapsed, chatTitle, chatBusy, onToggle, onNewChat, onView, onSettings }: SidebarProps) {
  return (
    <nav
      aria-label="Main"
      className={`m-2 mr-0 flex shrink-0 flex-col rounded-xl border border-line bg-surface p-1.5 ${collapsed ? "w-[46px]" : "w-[216px]"}`}
    >
      <div className="flex h-10 shrink-0 items-center gap-2">
        <SidebarItem
          icon={<SidebarIcon />}
          label={collapsed ? "Show menu" : "Hide menu"}
          collapsed={collapsed}
          iconOnly
          onClick={onToggle}
        />
        {collapsed ? null : <Wordmark />}
      </div>
      <div className="flex flex-col gap-0.5">
        <SidebarItem
          icon={<NewChatIcon />}
          label="New Chat"
          active={view === "chat" && chatTitle === null}
          collapsed={collapsed}
          onClick={onNewChat}
        />
        <SidebarItem
          icon={<ExplorerIcon />}
          label="Explorer"
          tooltip="Providers, the query editor and results"
          active={view === "explorer"}
          collapsed={collapsed}
          onClick={() => onView("explorer")}
        />
        <SidebarItem
          icon={<LibraryIcon />}
          label="Library"
          tooltip="Statements from the query library, ready to open in the editor"
          active={view === "library"}
          collapsed={collapsed}
          onClick={() => onView("library")}
        />
        <SidebarItem
          icon={<HistoryIcon />}
          label="Activity"
          tooltip="What you and the assistant have run"
          active={view === "activity"}
          collapsed={collapsed}
          onClick={() => onView("activity")}
        />
      </div>
      {!collapsed && chatTitle !== null ? (
        <div className="mt-4 flex min-h-0 flex-col gap-0.5">
          <div className="px-2 pb-1 text-[11px] tracking-wider text-ink-muted uppercase">Chats</div>
          <button
            type="button"
            title={chatTitle}
            aria-current={view === "chat" ? "page" : undefined}
            onClick={() => onView("chat")}
            className={`flex h-8 w-full items-center gap-2 rounded-lg px-2 hover:bg-surface-sunken ${view === "chat" ? "bg-surface-sunken font-medium" : ""}`}
          >
            <span className="min-w-0 flex-1 truncate text-left">{chatTitle}</span>
            {chatBusy ? <Spinner /> : null}
          </button>
        </div>
      ) : null}
      <div className="flex-1" />
      <div className="border-t border-line pt-1.5">
        <SidebarItem icon={<SettingsIcon />} label="Settings" collapsed={collapsed} onClick={onSettings} />
      </div>
    </nav>
  );
}
