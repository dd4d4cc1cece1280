import { describe, expect, test } from "vitest";
import { FIRST_SLICE, nextSlice, partsToShow, SLICE_MS } from "./slices";

describe("slices of a burst", () => {
  test.each([
    ["nothing new", 5, 5, 16, 5],
    ["fewer new parts than a slice", 5, 9, 16, 9],
    ["more new parts than a slice", 5, 100, 16, 21],
    ["a shorter text in place of the last", 40, 3, 16, 3],
    ["from nothing", 0, 100, 1, 1],
  ])("%s", (_case, shown, total, slice, expected) => {
    expect(partsToShow(shown, total, slice)).toBe(expected);
  });

  test.each([
    ["as many as fit at the last cost per part", 16, 16, SLICE_MS / 2, 32],
    ["fewer after a slow slice", 16, 16, SLICE_MS * 4, 4],
    ["at most twice the last slice", 16, 16, 0.1, 32],
    ["at least one part", 16, 1, SLICE_MS * 10, 1],
    ["at most 1024 parts", 1000, 1000, 1, 1024],
    ["unchanged when nothing was added", 7, 0, 50, 7],
  ])("the next slice: %s", (_case, slice, added, tookMs, expected) => {
    expect(nextSlice(slice, added, tookMs)).toBe(expected);
  });

  test("the first slice is a bounded number of parts", () => {
    expect(FIRST_SLICE).toBeGreaterThan(0);
    expect(partsToShow(0, 10_000, FIRST_SLICE)).toBe(FIRST_SLICE);
  });
});
