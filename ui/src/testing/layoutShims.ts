/** jsdom lays nothing out; the editor measures text ranges, so give them empty boxes. */
export function giveRangesBoxes() {
  const empty = { length: 0, item: () => null, [Symbol.iterator]: [][Symbol.iterator] };
  Range.prototype.getClientRects ??= () => empty as unknown as DOMRectList;
  Range.prototype.getBoundingClientRect ??= () => new DOMRect();
}
