// The theme choice kept in browser storage, and the light or dark theme it resolves to.

export type ThemeChoice = "light" | "dark" | "system";
export type EffectiveTheme = "light" | "dark";

export const THEME_STORAGE_KEY = "workbench.theme";
export const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

/** Returns the choice a stored value names; anything but exactly "light" or "dark" is `system`. */
export function parseThemeChoice(stored: string | null | undefined): ThemeChoice {
  return stored === "light" || stored === "dark" ? stored : "system";
}

/** Returns the theme to draw: the choice itself, or for `system` the system's scheme. */
export function effectiveTheme(choice: ThemeChoice, systemPrefersDark: boolean): EffectiveTheme {
  if (choice === "system") return systemPrefersDark ? "dark" : "light";
  return choice;
}

/** Returns the stored choice; unreadable storage reads as `system`. */
export function readThemeChoice(storage: () => Storage = () => window.localStorage): ThemeChoice {
  try {
    return parseThemeChoice(storage().getItem(THEME_STORAGE_KEY));
  } catch {
    return "system";
  }
}

/** Stores the choice; a storage failure is ignored (the choice then lasts until the page reloads). */
export function writeThemeChoice(choice: ThemeChoice, storage: () => Storage = () => window.localStorage) {
  try {
    storage().setItem(THEME_STORAGE_KEY, choice);
  } catch {
    // Storage refused: keep the choice in memory only.
  }
}

/** Whether the system asks for a dark scheme; false where the query cannot be asked. */
export function systemPrefersDark(win: Window = window): boolean {
  try {
    return win.matchMedia?.(DARK_SCHEME_QUERY).matches ?? false;
  } catch {
    return false;
  }
}

/** Marks the document's root with the theme that the style sheet keys its palette on. */
export function setDocumentTheme(theme: EffectiveTheme, doc: Document = document) {
  doc.documentElement.setAttribute("data-theme", theme);
}

/** Applies the stored choice to `doc` before the first paint. */
export function applyStoredTheme(doc: Document = document, win: Window = window) {
  setDocumentTheme(effectiveTheme(readThemeChoice(() => win.localStorage), systemPrefersDark(win)), doc);
}
