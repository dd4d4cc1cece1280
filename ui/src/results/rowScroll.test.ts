import { describe, expect, it } from "vitest";
import {
  LAYER_BLOCK_ROWS,
  MAX_BODY_HEIGHT,
  maxOffset,
  maxScrollTop,
  offsetAfterKey,
  offsetFromScrollTop,
  rowLayer,
  scrollGeometry,
  scrollTopFromOffset,
  visibleRows,
  wheelPixels,
} from "./rowScroll";

// WebKitGTK paints nothing past about 2^24 px and scrolls no further than 2^25 px.
const PAINT_LIMIT = 2 ** 24;
const VIEW = 400;

// Where row i ends up on screen, relative to the top of the body's visible part.
function drawnTop(rowCount: number, scrollTop: number, row: number) {
  const g = scrollGeometry(rowCount, VIEW);
  const offset = offsetFromScrollTop(g, scrollTop);
  const { first } = visibleRows(offset, VIEW, rowCount);
  const layer = rowLayer(first, offset, scrollTop);
  return { bodyY: layer.top + (row - layer.anchor) * 24, onScreen: layer.top + (row - layer.anchor) * 24 - scrollTop, layer };
}

describe("scroll geometry", () => {
  it.each([
    // rows, body height, ratio
    [0, 0, 1],
    [10, 240, 1],
    [166_666, 3_999_984, 1],
    [166_667, MAX_BODY_HEIGHT, (166_667 * 24 - VIEW) / (MAX_BODY_HEIGHT - VIEW)],
    [699_051, MAX_BODY_HEIGHT, (699_051 * 24 - VIEW) / (MAX_BODY_HEIGHT - VIEW)],
    [1_000_000, MAX_BODY_HEIGHT, (24_000_000 - VIEW) / (MAX_BODY_HEIGHT - VIEW)],
    [3_000_000, MAX_BODY_HEIGHT, (72_000_000 - VIEW) / (MAX_BODY_HEIGHT - VIEW)],
  ])("%i rows lay out a body of %i px at %f row px per scrolled px", (rows, body, ratio) => {
    const g = scrollGeometry(rows, VIEW);
    expect(g.bodyHeight).toBe(body);
    expect(g.ratio).toBeCloseTo(ratio, 9);
    expect(g.bodyHeight).toBeLessThan(PAINT_LIMIT / 4);
  });

  it("rows shorter than the view do not scroll", () => {
    const g = scrollGeometry(5, VIEW);
    expect(maxOffset(g)).toBe(0);
    expect(maxScrollTop(g)).toBe(0);
    expect(offsetFromScrollTop(g, 50)).toBe(0);
  });
});

describe("scroll position and row offset", () => {
  it.each([10_000, 166_666, 166_667, 699_051, 1_000_000, 3_000_000])("%i rows: the ends map to the first and the last row", (rows) => {
    const g = scrollGeometry(rows, VIEW);
    expect(offsetFromScrollTop(g, 0)).toBe(0);
    expect(offsetFromScrollTop(g, maxScrollTop(g))).toBe(rows * 24 - VIEW);
    expect(offsetFromScrollTop(g, maxScrollTop(g) + 1000)).toBe(rows * 24 - VIEW);
    expect(scrollTopFromOffset(g, maxOffset(g))).toBeCloseTo(maxScrollTop(g), 6);
    const { last } = visibleRows(maxOffset(g), VIEW, rows);
    expect(last).toBe(rows);
  });

  it.each([
    // rows, scroll position
    [100_000, 1_234_567],
    [1_000_000, 2_000_000],
    [3_000_000, 1_999_999],
    [3_000_000, MAX_BODY_HEIGHT - VIEW - 1],
  ])("%i rows: a row offset shown and read back is the same to the pixel (scrolled to %i)", (rows, top) => {
    const g = scrollGeometry(rows, VIEW);
    const offset = offsetFromScrollTop(g, top);
    expect(Math.abs(offsetFromScrollTop(g, scrollTopFromOffset(g, offset)) - offset)).toBeLessThanOrEqual(1);
  });

  it("one scrolled pixel moves a compressed result by its ratio, never past a row", () => {
    const g = scrollGeometry(3_000_000, VIEW);
    const step = offsetFromScrollTop(g, 1001) - offsetFromScrollTop(g, 1000);
    expect(step).toBeGreaterThan(17);
    expect(step).toBeLessThan(24);
  });
});

describe("drawn offsets", () => {
  it.each([
    [1_000, 0],
    [1_000, 23_600],
    [166_666, 3_999_584],
    [1_000_000, 0],
    [1_000_000, 1_234_567],
    [1_000_000, MAX_BODY_HEIGHT - VIEW],
    [3_000_000, 2_500_000],
    [3_000_000, MAX_BODY_HEIGHT - VIEW],
  ])("%i rows scrolled to %i: every rendered row is drawn in view, well inside the body", (rows, top) => {
    const g = scrollGeometry(rows, VIEW);
    const offset = offsetFromScrollTop(g, top);
    const { first, last } = visibleRows(offset, VIEW, rows);
    for (const row of [first, Math.floor(offset / 24), last - 1]) {
      const { bodyY, onScreen, layer } = drawnTop(rows, top, row);
      // The row is where its offset says, relative to the view (to the rounding of a pixel).
      expect(Math.abs(onScreen - (row * 24 - offset))).toBeLessThanOrEqual(0.5);
      expect(bodyY).toBeGreaterThanOrEqual(-24 * 13);
      expect(bodyY + 24).toBeLessThanOrEqual(g.bodyHeight + 1);
      expect(Math.abs(layer.top)).toBeLessThan(PAINT_LIMIT / 4);
      expect((row - layer.anchor) * 24).toBeLessThan((LAYER_BLOCK_ROWS + 40) * 24);
    }
  });

  it("the last row of three million sits at the bottom of the view", () => {
    const g = scrollGeometry(3_000_000, VIEW);
    const { onScreen } = drawnTop(3_000_000, maxScrollTop(g), 2_999_999);
    expect(onScreen).toBe(VIEW - 24);
  });

  it("without compression the layer stays put while scrolling inside a block of rows", () => {
    const a = drawnTop(100_000, 24_000, 1_010).layer;
    const b = drawnTop(100_000, 30_000, 1_260).layer;
    expect(a).toEqual(b);
    expect(a.top).toBe(0);
  });
});

describe("rendered rows", () => {
  it.each([
    // offset, rows, first, last
    [0, 100, 0, 29],
    [0, 5, 0, 5],
    [24 * 50, 100, 38, 79],
    [24 * 50 + 10, 100, 38, 80],
    [24 * 2_999_983, 3_000_000, 2_999_971, 3_000_000],
  ])("offset %i of %i rows renders rows %i to %i", (offset, rows, first, last) => {
    expect(visibleRows(offset, VIEW, rows)).toEqual({ first, last });
  });
});

describe("wheel and keys", () => {
  it.each([
    [3, 0, 3],
    [3, 1, 120],
    [1, 2, VIEW],
  ])("a wheel delta of %i in mode %i moves %i px", (delta, mode, px) => {
    expect(wheelPixels(delta, mode, VIEW)).toBe(px);
  });

  const g = scrollGeometry(3_000_000, VIEW);
  it.each([
    [{ key: "ArrowDown" }, 1_000, 1_040],
    [{ key: "ArrowUp" }, 20, 0],
    [{ key: "PageDown" }, 1_000, 1_360],
    [{ key: "PageUp" }, 1_000, 640],
    [{ key: " " }, 1_000, 1_360],
    [{ key: " ", shiftKey: true }, 1_000, 640],
    [{ key: "End" }, 0, 72_000_000 - VIEW],
    [{ key: "End", ctrlKey: true }, 0, 72_000_000 - VIEW],
    [{ key: "Home" }, 5_000_000, 0],
    [{ key: "PageDown" }, 72_000_000 - VIEW - 10, 72_000_000 - VIEW],
    [{ key: "ArrowDown", ctrlKey: true }, 1_000, null],
    [{ key: "a" }, 1_000, null],
    [{ key: "Home", altKey: true }, 1_000, null],
  ])("%o from %i goes to %s", (key, from, to) => {
    expect(offsetAfterKey(g, from, key)).toBe(to);
  });
});
