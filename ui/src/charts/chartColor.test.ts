import { describe, expect, test } from "vitest";
import { chartColor } from "./chartColor";

describe("chartColor", () => {
  test.each<[number, string]>([
    [0, "var(--chart-1)"],
    [1, "var(--chart-2)"],
    [7, "var(--chart-8)"],
    [8, "var(--chart-1)"],
    [9, "var(--chart-2)"],
    [23, "var(--chart-8)"],
  ])("series %i is drawn in %s", (index, color) => {
    expect(chartColor(index)).toBe(color);
  });
});
