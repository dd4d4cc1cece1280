// The sizes the user drags: the explorer's width (kept in browser storage) and the editor's height.

export const EXPLORER_WIDTH_KEY = "workbench.explorer.width";
export const EXPLORER_WIDTH = { min: 160, max: 640, initial: 300 } as const;
export const EDITOR_HEIGHT = { min: 80, max: 1200, initial: 240 } as const;

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

export const clampExplorerWidth = (width: number) => clamp(width, EXPLORER_WIDTH.min, EXPLORER_WIDTH.max);
export const clampEditorHeight = (height: number) => clamp(height, EDITOR_HEIGHT.min, EDITOR_HEIGHT.max);

/** The explorer view's measured size in px, or null while it has not been laid out. */
export interface WorkspaceSpace {
  width: number;
  height: number;
}

// What always stays in view beside the dragged pane, so a drag past the window's edge (or a window
// made smaller) never leaves the other pane, or the splitter that brings it back, out of reach.
export const KEPT_VISIBLE = {
  /** The editor column beside the explorer: the Run button, a tab and the toolbar's buttons. */
  editorColumnWidth: 240,
  /** The results under the editor: their toolbar, the grid's header and about two rows. */
  resultsHeight: 96,
} as const;
const SPLITTER = 4;
const EDITOR_TOOLBAR = 32;

/** The explorer width shown: the chosen width within 160..640 and within the space there is. */
export function fitExplorerWidth(width: number, space: WorkspaceSpace | null): number {
  const room = space === null ? Infinity : space.width - SPLITTER - KEPT_VISIBLE.editorColumnWidth;
  return Math.max(EXPLORER_WIDTH.min, Math.min(clampExplorerWidth(width), room));
}

/** The editor height shown: the chosen height within 80..1200 and within the space there is. */
export function fitEditorHeight(height: number, space: WorkspaceSpace | null): number {
  const room = space === null ? Infinity : space.height - EDITOR_TOOLBAR - SPLITTER - KEPT_VISIBLE.resultsHeight;
  return Math.max(EDITOR_HEIGHT.min, Math.min(clampEditorHeight(height), room));
}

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
