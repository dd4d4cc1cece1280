import { GRID } from "./columnWidths";

// Where the grid draws its rows. WebKitGTK stops painting content past about 2^24 px and stops
// scrolling at 2^25 px, so a million rows at 24 px cannot simply stand in one tall block. The
// grid lays out a body of at most MAX_BODY_HEIGHT px; when the rows need more, one scrolled pixel
// stands for `ratio` pixels of rows. The row offset (how far down the rows the view is) is kept
// apart from the scroll position, and the rows on screen are drawn in a layer placed at the scroll
// position, so every drawn offset stays near the view, far below those limits.

/** The tallest body the grid lays out: a quarter of the height past which WebKitGTK stops painting. */
export const MAX_BODY_HEIGHT = 4_000_000;

/** Rows that share one layer origin; the layer moves (and its rows are placed anew) once per block. */
export const LAYER_BLOCK_ROWS = 4096;

/** Pixels moved by an arrow key or a wheel line, as the browser's own scrolling does. */
export const LINE_STEP = 40;

export interface ScrollGeometry {
  /** Height of every row at 24 px. */
  rowsHeight: number;
  /** Height of the laid-out body: the rows' height, at most MAX_BODY_HEIGHT. */
  bodyHeight: number;
  /** Height of the body's visible part (the scroll container less the header). */
  viewHeight: number;
  /** Pixels of rows per scrolled pixel: 1 unless the body is shorter than the rows. */
  ratio: number;
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** Returns the geometry of `rowCount` rows seen through a view `viewHeight` px high. */
export function scrollGeometry(rowCount: number, viewHeight: number, maxBodyHeight = MAX_BODY_HEIGHT): ScrollGeometry {
  const rowsHeight = rowCount * GRID.rowHeight;
  const bodyHeight = Math.min(rowsHeight, maxBodyHeight);
  const rowsRange = Math.max(0, rowsHeight - viewHeight);
  const bodyRange = Math.max(0, bodyHeight - viewHeight);
  return { rowsHeight, bodyHeight, viewHeight, ratio: bodyRange > 0 && rowsRange > bodyRange ? rowsRange / bodyRange : 1 };
}

/** The largest row offset: the last row's bottom at the view's bottom. */
export const maxOffset = (g: ScrollGeometry) => Math.max(0, g.rowsHeight - g.viewHeight);

/** The largest scroll position of the body. */
export const maxScrollTop = (g: ScrollGeometry) => Math.max(0, g.bodyHeight - g.viewHeight);

export const clampOffset = (g: ScrollGeometry, offset: number) => clamp(offset, 0, maxOffset(g));

/** The row offset that a scroll position stands for: the top maps to the first row, the bottom to the last. */
export function offsetFromScrollTop(g: ScrollGeometry, scrollTop: number): number {
  const top = clamp(scrollTop, 0, maxScrollTop(g));
  return g.ratio === 1 ? clampOffset(g, top) : clampOffset(g, Math.round(top * g.ratio));
}

/** The scroll position that shows a row offset (the inverse of offsetFromScrollTop, to the pixel). */
export function scrollTopFromOffset(g: ScrollGeometry, offset: number): number {
  const rowsOffset = clampOffset(g, offset);
  return g.ratio === 1 ? clamp(rowsOffset, 0, maxScrollTop(g)) : clamp(rowsOffset / g.ratio, 0, maxScrollTop(g));
}

/** The rows to render, `first` to `last` (exclusive): those in view and `overscan` either side. */
export function visibleRows(offset: number, viewHeight: number, rowCount: number, overscan: number = GRID.overscan) {
  const start = Math.floor(offset / GRID.rowHeight);
  const end = Math.ceil((offset + viewHeight) / GRID.rowHeight);
  return { first: clamp(start - overscan, 0, rowCount), last: clamp(end + overscan, 0, rowCount) };
}

/**
 * Where the layer of rendered rows stands in the body: row i is drawn at (i − anchor) × 24 px
 * inside a layer whose top is `top`. The anchor changes once per block of rows, so scrolling
 * within a block moves only the layer; with ratio 1 the layer never moves while scrolling.
 */
export function rowLayer(first: number, offset: number, scrollTop: number) {
  const anchor = Math.floor(first / LAYER_BLOCK_ROWS) * LAYER_BLOCK_ROWS;
  return { anchor, top: Math.round(scrollTop - offset + anchor * GRID.rowHeight) };
}

/** A wheel movement in pixels, whatever unit the event counts in. */
export function wheelPixels(delta: number, deltaMode: number, viewHeight: number): number {
  if (deltaMode === 1) return delta * LINE_STEP;
  if (deltaMode === 2) return delta * viewHeight;
  return delta;
}

export interface ScrollKey {
  key: string;
  shiftKey?: boolean;
  ctrlKey?: boolean;
  metaKey?: boolean;
  altKey?: boolean;
}

/** The row offset a scrolling key moves to, from `offset`; null for keys that do not scroll. */
export function offsetAfterKey(g: ScrollGeometry, offset: number, key: ScrollKey): number | null {
  if (key.altKey) return null;
  const page = Math.max(LINE_STEP, g.viewHeight - LINE_STEP);
  const plain = !key.ctrlKey && !key.metaKey;
  switch (key.key) {
    case "ArrowDown":
      return plain ? clampOffset(g, offset + LINE_STEP) : null;
    case "ArrowUp":
      return plain ? clampOffset(g, offset - LINE_STEP) : null;
    case "PageDown":
      return plain ? clampOffset(g, offset + page) : null;
    case "PageUp":
      return plain ? clampOffset(g, offset - page) : null;
    case " ":
      return plain ? clampOffset(g, offset + (key.shiftKey ? -page : page)) : null;
    case "Home":
      return 0;
    case "End":
      return maxOffset(g);
    default:
      return null;
  }
}
