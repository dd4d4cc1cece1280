import { revealOffset } from "./tabStripScroll";

test.each([
  ["already in view", 100, 300, 150, 250, 100],
  ["left of the view", 100, 300, 40, 140, 40],
  ["right of the view, close button included", 0, 300, 250, 420, 120],
  ["wider than the view", 0, 300, 500, 900, 500],
  ["ending exactly at the view's edge", 0, 300, 200, 300, 0],
])("a span %s", (_name, scrollLeft, width, start, end, expected) => {
  expect(revealOffset(scrollLeft, width, start, end)).toBe(expected);
});
