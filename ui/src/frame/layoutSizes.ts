// The sizes the user drags: the explorer's width (kept in browser storage) and the editor's height.

export const EXPLORER_WIDTH_KEY = "workbench.explorer.width";
export const EXPLORER_WIDTH = { min: 160, max: 640, initial: 300 } as const;
export const EDITOR_HEIGHT = { min: 80, max: 1200, initial: 240 } as const;

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

export const clampExplorerWidth = (width: number) => clamp(width, EXPLORER_WIDTH.min, EXPLORER_WIDTH.max);
export const clampEditorHeight = (height: number) => clamp(height, EDITOR_HEIGHT.min, EDITOR_HEIGHT.max);

/** Returns the explorer width a stored text gives: a finite number above 0 clamped, else 300. */
export function parseExplorerWidth(stored: string | null): number {
  if (stored === null || stored.trim() === "") return EXPLORER_WIDTH.initial;
  const width = Number(stored);
  return Number.isFinite(width) && width > 0 ? clampExplorerWidth(width) : EXPLORER_WIDTH.initial;
}

/** Returns the stored explorer width; unreadable storage gives 300. */
export function readExplorerWidth(storage: () => Storage = () => window.localStorage): number {
  try {
    return parseExplorerWidth(storage().getItem(EXPLORER_WIDTH_KEY));
  } catch {
    return EXPLORER_WIDTH.initial;
  }
}

/** Stores the explorer width as decimal text; storage failures are skipped silently. */
export function writeExplorerWidth(width: number, storage: () => Storage = () => window.localStorage) {
  try {
    storage().setItem(EXPLORER_WIDTH_KEY, String(width));
  } catch {
    // Storage refused: the width holds for this page only.
  }
}
