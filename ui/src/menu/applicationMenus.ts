// The page's menus: one static table that drives the menu bar, the shortcut words beside its
// entries and the frame's keyboard handler.

export interface Shortcut {
  /** Lower-case key for printable keys ("n", ","), the key name otherwise ("Enter"). */
  key: string;
  shift?: boolean;
  /** False when the frame must leave the key to the focused element (the menu only shows it). */
  handled?: boolean;
}

export type CommandId =
  | "newChat"
  | "openModelSettings"
  | "openSettings"
  | "restartEngine"
  | "exit"
  | "undo"
  | "redo"
  | "cut"
  | "copy"
  | "selectAll"
  | "showChat"
  | "showExplorer"
  | "showActivity"
  | "showLibrary"
  | "goToResource"
  | "refreshExplorer"
  | "toggleSidebar"
  | "themeSystem"
  | "themeLight"
  | "themeDark"
  | "run"
  | "runSelection"
  | "newTab"
  | "addProvider"
  | "checkUpdates"
  | "reloadCredentials"
  | "openDocs"
  | "openQueryLibrary"
  | "reportIssue"
  | "showLog"
  | "about";

export type MenuEntry =
  | { kind: "separator" }
  | { kind: "command"; id: CommandId; label: string; shortcut?: Shortcut; choice?: boolean };

export interface Menu {
  label: string;
  entries: MenuEntry[];
}

const separator: MenuEntry = { kind: "separator" };
const command = (id: CommandId, label: string, shortcut?: Shortcut, choice?: boolean): MenuEntry => ({
  kind: "command",
  id,
  label,
  ...(shortcut ? { shortcut } : {}),
  ...(choice ? { choice } : {}),
});
const shownOnly = (key: string, shift?: boolean): Shortcut => ({ key, ...(shift ? { shift } : {}), handled: false });

export const applicationMenus: readonly Menu[] = [
  {
    label: "File",
    entries: [
      command("newChat", "New Chat", { key: "n" }),
      separator,
      command("openModelSettings", "Model Backend..."),
      command("openSettings", "Settings...", { key: "," }),
      separator,
      command("restartEngine", "Restart Engine"),
      separator,
      command("exit", "Exit"),
    ],
  },
  {
    label: "Edit",
    entries: [
      command("undo", "Undo", shownOnly("z")),
      command("redo", "Redo", shownOnly("y")),
      separator,
      command("cut", "Cut", shownOnly("x")),
      command("copy", "Copy", shownOnly("c")),
      separator,
      command("selectAll", "Select All", shownOnly("a")),
    ],
  },
  {
    label: "View",
    entries: [
      command("showChat", "Chat", { key: "1" }),
      command("showExplorer", "Explorer", { key: "2" }),
      command("showActivity", "Activity", { key: "3" }),
      command("showLibrary", "Library", { key: "4" }),
      separator,
      command("goToResource", "Go to Resource...", { key: "p" }),
      command("refreshExplorer", "Refresh Explorer"),
      separator,
      command("toggleSidebar", "Toggle Sidebar", { key: "b" }),
      separator,
      command("themeSystem", "Theme: Follow the System", undefined, true),
      command("themeLight", "Theme: Light", undefined, true),
      command("themeDark", "Theme: Dark", undefined, true),
    ],
  },
  {
    label: "Query",
    entries: [
      command("run", "Run", shownOnly("Enter")),
      command("runSelection", "Run Selection or Current Statement", shownOnly("Enter", true)),
      separator,
      command("newTab", "New Tab", { key: "t" }),
    ],
  },
  {
    label: "Providers",
    entries: [
      command("addProvider", "Add from Registry..."),
      command("checkUpdates", "Check for Updates"),
      separator,
      command("reloadCredentials", "Reload Credentials (Restarts the Engine)"),
    ],
  },
  {
    label: "Help",
    entries: [
      command("openDocs", "Documentation"),
      command("openQueryLibrary", "Query Library"),
      command("reportIssue", "Report an Issue"),
      separator,
      command("showLog", "Show Log File"),
      separator,
      command("about", "About Vorlane Workbench"),
    ],
  },
];
