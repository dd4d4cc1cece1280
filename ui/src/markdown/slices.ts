// A streaming answer can grow by hundreds of chunks in one delivery. Put on the page in one task,
// they keep the page from answering for hundreds of milliseconds; so new chunks are mounted a slice
// at a time, each slice as large as the last one's cost per chunk allows within a few milliseconds.

/**
 * The time one slice may take in the page's script, in milliseconds: about a frame. Each slice is
 * followed by a redraw (here 30-40 ms when the page is drawn without compositing), so smaller
 * slices put the whole answer on the page later without making the page answer sooner.
 */
export const SLICE_MS = 16;
/** The size of the first slice, before any has been timed. */
export const FIRST_SLICE = 16;
const MIN_SLICE = 1;
const MAX_SLICE = 1024;

/**
 * Returns how many parts to show: all of them when they are no more than were shown (the text was
 * replaced by a shorter one), else those shown and at most one slice more.
 */
export function partsToShow(shown: number, total: number, slice: number): number {
  return total <= shown ? total : Math.min(total, shown + slice);
}

/**
 * Returns the size of the next slice after `added` parts took `tookMs`: what fits in `SLICE_MS` at
 * that cost per part, at most twice the last slice (one cheap slice says little about the next).
 */
export function nextSlice(slice: number, added: number, tookMs: number): number {
  if (added <= 0) return slice;
  const perPart = Math.max(tookMs, 0.01) / added;
  const fits = Math.floor(SLICE_MS / perPart);
  return Math.max(MIN_SLICE, Math.min(MAX_SLICE, 2 * slice, fits));
}
