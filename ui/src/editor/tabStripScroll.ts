/**
 * The scroll offset that shows the span [start, end) of a strip scrolled to `scrollLeft` with
 * `width` in view, moving as little as it can; a span wider than the view is shown from its start.
 */
export function revealOffset(scrollLeft: number, width: number, start: number, end: number): number {
  if (end - start >= width || start < scrollLeft) return start;
  if (end > scrollLeft + width) return end - width;
  return scrollLeft;
}
