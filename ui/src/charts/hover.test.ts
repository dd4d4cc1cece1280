import { describe, expect, test } from "vitest";
import type { CartesianModel } from "./chartTypes";
import { keyboardHover, pointerHover, stepIndex, tooltipPlacement, tooltipRows } from "./hover";
import { layoutHorizontal } from "./layoutHorizontal";
import { layoutVertical } from "./layoutVertical";
import { cartesianModel } from "./modelFixtures";

const model = (type: CartesianModel["type"], series: (number | null)[][], horizontal = false) => cartesianModel(type, series, { horizontal });

describe("stepIndex", () => {
  test.each<[number | null, string, number | undefined]>([
    [null, "ArrowRight", 0],
    [null, "ArrowLeft", 0],
    [null, "ArrowUp", 0],
    [0, "ArrowRight", 1],
    [1, "ArrowDown", 2],
    [0, "ArrowLeft", 0],
    [2, "ArrowRight", 2],
    [2, "ArrowUp", 1],
    [1, "Enter", undefined],
  ])("from %s, %s goes to %s", (current, key, next) => {
    expect(stepIndex(current, key, 3)).toBe(next);
  });
});

describe("keyboardHover", () => {
  test("a line chart points 24 px below the plot top at the point's centre", () => {
    const m = model("line", [[1, 2, 3]]);
    const layout = layoutVertical(m, 600, { x: false, y: false });
    expect(keyboardHover(m, layout, 1)).toEqual({ index: 1, series: null, x: layout.centres[1], y: 34 });
  });

  test("a scatter chart takes the first series with a value there, at its dot", () => {
    const m = model("scatter", [[1, null], [2, 5]]);
    const layout = layoutVertical(m, 600, { x: false, y: false });
    const dot = layout.lines[1].points.find((p) => p.index === 1)!;
    expect(keyboardHover(m, layout, 1)).toEqual({ index: 1, series: 1, x: dot.x, y: dot.y });
  });

  test("a horizontal chart points at the value 0 across and the bar's centre down", () => {
    const m = model("bar", [[1, 2]], true);
    const layout = layoutHorizontal(m, 600, { x: false, y: false });
    expect(keyboardHover(m, layout, 1)).toEqual({ index: 1, series: null, x: layout.zero, y: layout.centres[1] });
  });
});

describe("pointerHover", () => {
  test("category charts take the nearest point along the label axis", () => {
    const m = model("bar", [[1, 2, 3]]);
    const layout = layoutVertical(m, 600, { x: false, y: false });
    expect(pointerHover(m, layout, layout.centres[2] - 5, 0)?.index).toBe(2);
  });

  test.each([
    ["upright bars, across", model("bar", [[1, 2, 3, 4, 5]]), false],
    ["a line, across", model("line", [[1, 2, 3, 4, 5]]), false],
    ["horizontal bars, down", model("bar", [[1, 2, 3, 4, 5]], true), true],
  ] as const)("every point of %s is read where it stands, the first and last too", (_name, m, horizontal) => {
    const layout = horizontal ? layoutHorizontal(m, 600, { x: false, y: false }) : layoutVertical(m, 600, { x: false, y: false });
    const read = (along: number) => pointerHover(m, layout, horizontal ? 0 : along, horizontal ? along : 0)?.index;
    const spacing = layout.centres[1] - layout.centres[0];
    layout.centres.forEach((centre, i) => {
      expect(read(centre)).toBe(i);
      expect(read(centre - spacing / 3)).toBe(i);
      expect(read(centre + spacing / 3)).toBe(i);
    });
    expect(read(-1000)).toBe(0);
    expect(read(5000)).toBe(4);
  });

  test("scatter charts take the nearest dot of any series", () => {
    const m = model("scatter", [[1, 9], [9, 1]]);
    const layout = layoutVertical(m, 600, { x: false, y: false });
    const target = layout.lines[1].points[0];
    expect(pointerHover(m, layout, target.x + 3, target.y - 3)).toMatchObject({ index: 0, series: 1 });
  });
});

describe("tooltip", () => {
  test("rows list each series with a value, only the hovered one for scatter", () => {
    const line = model("line", [[1, 2], [null, 3.14159], [1500, 4]]);
    expect(tooltipRows(line, { index: 0, series: null, x: 0, y: 0 })).toEqual([
      { series: 0, name: "s0", value: "1" },
      { series: 2, name: "s2", value: "1,500" },
    ]);
    const scatter = model("scatter", [[1, 2], [3, 4]]);
    expect(tooltipRows(scatter, { index: 1, series: 1, x: 0, y: 0 })).toEqual([{ series: 1, name: "s1", value: "4" }]);
  });

  test.each<[number, number, { left: number; top: number }]>([
    [100, 50, { left: 114, top: 38 }],
    [500, 5, { left: 266, top: 0 }],
    [200, 100, { left: 214, top: 88 }],
    [230, 100, { left: 0, top: 88 }],
  ])("at (%f, %f) in a 450 px chart", (x, y, placement) => {
    expect(tooltipPlacement(x, y, 450)).toEqual(placement);
  });
});
