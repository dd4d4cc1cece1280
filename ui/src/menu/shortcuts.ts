import { applicationMenus, type CommandId, type Menu, type Shortcut } from "./applicationMenus";

/** True when the user agent names a Mac, in any letter case: Cmd then stands for Ctrl. */
export function isMacUserAgent(userAgent: string): boolean {
  return userAgent.toLowerCase().includes("mac");
}

/** Returns the words shown beside a menu entry, such as "Ctrl+Shift+Enter" or "Cmd+,". */
export function shortcutLabel(shortcut: Shortcut, isMac: boolean): string {
  const parts = [isMac ? "Cmd" : "Ctrl"];
  if (shortcut.shift) parts.push("Shift");
  parts.push(shortcut.key.length === 1 ? shortcut.key.toUpperCase() : shortcut.key);
  return parts.join("+");
}

/** The parts of a key event that decide a shortcut. */
export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** Whether the platform's command key (Cmd on a Mac, else Ctrl) is held, and not the other one. */
export function commandHeld(event: KeyPress, isMac: boolean): boolean {
  return isMac ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
}

/** Whether a key press is the copy shortcut (Ctrl+C, Cmd+C on a Mac). */
export function isCopyKey(event: KeyPress, isMac: boolean): boolean {
  return commandHeld(event, isMac) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === "c";
}

/** Returns the command a key press stands for, or null when the key keeps its default action. */
export function commandForKey(
  event: KeyPress,
  isMac: boolean,
  menus: readonly Menu[] = applicationMenus,
): CommandId | null {
  if (!commandHeld(event, isMac) || event.altKey) return null;
  const key = event.key.toLowerCase();
  for (const menu of menus) {
    for (const entry of menu.entries) {
      if (entry.kind !== "command" || !entry.shortcut) continue;
      const { shortcut } = entry;
      if (shortcut.handled === false) continue;
      if (shortcut.key.toLowerCase() === key && (shortcut.shift ?? false) === event.shiftKey) return entry.id;
    }
  }
  return null;
}
