import { describe, expect, test } from "vitest";
import { barPath } from "./barPath";
import { bottomAnchor } from "./ChartAxes";
import { layoutHorizontal } from "./layoutHorizontal";
import { categoryTicks, layoutVertical } from "./layoutVertical";
import { cartesianModel as model } from "./modelFixtures";
import { pieGeometry } from "./pieGeometry";

const NO_TITLES = { x: false, y: false };

const moves = (path: string) => path.split("M").length - 1;

/** Returns the bounding box of a path made of M, L, H, V, Q and Z commands. */
function bounds(path: string) {
  const xs: number[] = [];
  const ys: number[] = [];
  for (const [, command, args] of path.matchAll(/([MLHVQZ])([^MLHVQZ]*)/g)) {
    const n = args.trim() === "" ? [] : args.trim().split(/\s+/).map(Number);
    if (command === "H") xs.push(n[0]);
    else if (command === "V") ys.push(n[0]);
    else for (let i = 0; i + 1 < n.length; i += 2) xs.push(n[i]), ys.push(n[i + 1]);
  }
  return { left: Math.min(...xs), right: Math.max(...xs), top: Math.min(...ys), bottom: Math.max(...ys) };
}
const isRounded = (path: string) => path.includes("Q");

describe("layoutVertical", () => {
  test("margins follow the longest value label and the axis titles", () => {
    const plain = layoutVertical(model("bar", [[0, 25000]]), 600, NO_TITLES);
    // Ticks 0K..25K: the longest label has 3 characters.
    expect(plain.frame).toEqual({ width: 600, height: 260, left: Math.ceil(6.2 * 3) + 12, top: 10, plotWidth: 600 - 31 - 14, plotHeight: 226 });
    const titled = layoutVertical(model("bar", [[0, 25000]]), 600, { x: true, y: true });
    expect(titled.frame).toMatchObject({ left: 31 + 18, plotWidth: 600 - 49 - 14, plotHeight: 208 });
    expect(plain.valueTicks.map((t) => t.label)).toEqual(["0K", "5K", "10K", "15K", "20K", "25K"]);
    expect(plain.valueTicks[0].at).toBe(236);
    expect(plain.valueTicks.at(-1)!.at).toBe(10);
  });

  test("the plot keeps at least 60 px in a very narrow chart", () => {
    expect(layoutVertical(model("line", [[1, 2]]), 40, NO_TITLES).frame.plotWidth).toBe(60);
  });

  test("a single point on a time axis sits in the middle of the plot", () => {
    const m = model("line", [[5]], { labels: ["2024-01-01"], positions: [Date.UTC(2024, 0, 1)], xKind: "time" });
    const layout = layoutVertical(m, 600, NO_TITLES);
    expect(layout.centres[0]).toBe(layout.frame.left + layout.frame.plotWidth / 2);
    expect(layout.band).toBe(0);
  });

  test("time ticks in a plot about 600 px wide: every second day over a week", () => {
    const positions = Array.from({ length: 8 }, (_, i) => Date.UTC(2024, 0, 4 + i));
    const m = model("line", [positions.map((_, i) => i + 1)], { labels: positions.map(String), positions, xKind: "time" });
    const layout = layoutVertical(m, 620, NO_TITLES);
    expect(Math.floor(layout.frame.plotWidth / 90)).toBe(6);
    expect(layout.bandTicks.map((t) => t.label)).toEqual(["4 Jan", "6 Jan", "8 Jan", "10 Jan"]);
  });

  test.each([
    ["numbers", "number", [3, 5, 11], ["3", "5", "11"]],
    ["times", "time", [Date.UTC(2024, 0, 1), Date.UTC(2024, 0, 3), Date.UTC(2024, 0, 9)], ["2024-01-01", "2024-01-03", "2024-01-09"]],
  ] as const)("points on an axis of %s sit in proportion, the ends 10 px inside the plot", (_name, xKind, positions, labels) => {
    const m = model("line", [[1, 2, 3]], { labels: [...labels], positions: [...positions], xKind });
    const layout = layoutVertical(m, 600, NO_TITLES);
    const { left, plotWidth } = layout.frame;
    // The middle point is a quarter of the way from the first to the last.
    expect(layout.centres).toEqual([left + 10, left + 10 + (plotWidth - 20) / 4, left + plotWidth - 10]);
    expect(layout.lines[0].points.map((p) => p.x)).toEqual(layout.centres);
    // Each tick stands where a point of its value would.
    const at = (value: number) => left + 10 + ((value - positions[0]) / (positions[2] - positions[0])) * (plotWidth - 20);
    // Labels "4" on the number axis, "3 Jan" on the time axis.
    const valueOf = (label: string) => (xKind === "number" ? Number(label) : Date.UTC(2024, 0, Number(label.split(" ")[0])));
    expect(layout.bandTicks.length).toBeGreaterThan(1);
    for (const tick of layout.bandTicks) expect(tick.at).toBeCloseTo(at(valueOf(tick.label)), 6);
  });

  test("a number axis keeps only ticks inside the span; without any, the end points are the ticks", () => {
    const numbers = model("scatter", [[1, 2, 3]], { labels: ["3", "7", "11"], positions: [3, 7, 11], xKind: "number" });
    expect(layoutVertical(numbers, 600, NO_TITLES).bandTicks.map((t) => t.label)).toEqual(["4", "6", "8", "10"]);
    const tight = model("scatter", [[1, 2]], { labels: ["0.11", "0.12"], positions: [0.111, 0.119], xKind: "number" });
    expect(layoutVertical(tight, 600, NO_TITLES).bandTicks.map((t) => t.label).length).toBeGreaterThan(0);
  });

  test("a line with a gap draws two pieces, and its area two closed pieces", () => {
    const layout = layoutVertical(model("area", [[1, 2, null, 4, 5]]), 600, NO_TITLES);
    const [line] = layout.lines;
    expect(moves(line.path)).toBe(2);
    expect(moves(line.area!)).toBe(2);
    expect(line.area!.split("Z").length - 1).toBe(2);
    expect(line.points.map((p) => p.index)).toEqual([0, 1, 3, 4]);
    expect(line.path).toMatch(/^M[\d.]+ [\d.]+L[\d.]+ [\d.]+M/);
  });

  test("a scatter of values and positions near the limits of doubles has only finite coordinates", () => {
    const m = model("scatter", [[-1e308, 1e308, 0]], { labels: ["-1e308", "1e308", "0"], positions: [-1e308, 0, 1e308], xKind: "number" });
    const layout = layoutVertical(m, 600, NO_TITLES);
    const coordinates = [
      ...layout.valueTicks.map((t) => t.at),
      ...layout.bandTicks.map((t) => t.at),
      ...layout.centres,
      ...layout.lines.flatMap((line) => line.points.flatMap((p) => [p.x, p.y])),
      layout.zero,
    ];
    expect(coordinates.every(Number.isFinite)).toBe(true);
    const [low, high] = layout.lines[0].points;
    expect(low.y).toBeGreaterThan(high.y);
    expect(layout.centres[0]).toBeLessThan(layout.centres[2]);
    const bars = layoutHorizontal(model("bar", [[-1e308, 1e308]], { horizontal: true }), 600, NO_TITLES);
    expect(bars.bars.every((bar) => !bar.path.includes("NaN") && !bar.path.includes("Infinity"))).toBe(true);
  });

  test("scatter series have points and no line", () => {
    const [line] = layoutVertical(model("scatter", [[1, 2]]), 600, NO_TITLES).lines;
    expect(line.path).toBe("");
    expect(line.area).toBeNull();
    expect(line.points).toHaveLength(2);
  });

  test("grouped bars: a null leaves its slot empty, a zero is 1 px long, all ends rounded", () => {
    const layout = layoutVertical(model("bar", [[3, null], [0, 2]]), 600, NO_TITLES);
    expect(layout.bars.map((b) => [b.series, b.index])).toEqual([
      [0, 0],
      [1, 0],
      [1, 1],
    ]);
    const zero = bounds(layout.bars.find((b) => b.value === 0)!.path);
    expect(zero.bottom - zero.top).toBeCloseTo(1, 2);
    expect(zero.bottom).toBeCloseTo(layout.zero, 2);
    expect(layout.bars.every((b) => isRounded(b.path))).toBe(true);
  });

  test.each([
    ["upright", false],
    ["horizontal", true],
  ] as const)("%s grouped bars stand side by side, 2 px apart, centred on their point", (_name, horizontal) => {
    const m = model("bar", [[3, 1, 2], [2, 2, 2], [1, 3, 1]], { horizontal });
    const layout = horizontal ? layoutHorizontal(m, 600, NO_TITLES) : layoutVertical(m, 600, NO_TITLES);
    const across = (path: string) => {
      const b = bounds(path);
      return horizontal ? { from: b.top, to: b.bottom } : { from: b.left, to: b.right };
    };
    layout.centres.forEach((centre, index) => {
      const group = layout.bars.filter((b) => b.index === index).map((b) => across(b.path));
      expect(group).toHaveLength(3);
      expect(group[1].from - group[0].to).toBeCloseTo(2, 1);
      expect(group[2].from - group[1].to).toBeCloseTo(2, 1);
      expect((group[0].from + group[2].to) / 2).toBeCloseTo(centre, 1);
    });
  });

  test("bar thickness is 72% of the band less the gaps, at most 24 px", () => {
    const wide = layoutVertical(model("bar", [[1, 2]]), 600, NO_TITLES);
    const width = (path: string) => bounds(path).right - bounds(path).left;
    expect(width(wide.bars[0].path)).toBeCloseTo(24, 1);
    const narrow = layoutVertical(model("bar", [Array.from({ length: 50 }, () => 1), Array.from({ length: 50 }, () => 2)]), 600, NO_TITLES);
    expect(width(narrow.bars[0].path)).toBeCloseTo((narrow.band * 0.72 - 2) / 2, 1);
  });

  test("a stacked bar of a positive and a negative series rounds both outer ends", () => {
    const layout = layoutVertical(model("bar", [[5], [-3]], { stacked: true }), 600, NO_TITLES);
    expect(layout.bars).toHaveLength(2);
    expect(layout.bars.every((b) => isRounded(b.path))).toBe(true);
  });

  test("a stack rounds only its outermost segment and leaves 2 px gaps", () => {
    const layout = layoutVertical(model("bar", [[40], [40], [0], [20]], { stacked: true }), 600, NO_TITLES);
    expect(layout.bars.map((b) => [b.series, isRounded(b.path)])).toEqual([
      [0, false],
      [1, false],
      [3, true],
    ]);
    const [first, second, third] = layout.bars.map((b) => bounds(b.path));
    expect(first.bottom).toBeCloseTo(layout.zero, 2);
    expect(second.bottom).toBeCloseTo(first.top - 2, 2);
    expect(third.bottom).toBeCloseTo(second.top - 2, 2);
  });
});

describe("category labels", () => {
  const centres = (n: number, band: number) => Array.from({ length: n }, (_, i) => band * (i + 0.5));

  test("forty labels of 20 characters in a 600 px chart are thinned to every k-th, cut to 16", () => {
    const labels = Array.from({ length: 40 }, (_, i) => `label number ${String(i).padStart(7, "0")}`);
    const layout = layoutVertical(model("bar", [labels.map(() => 1)], { labels }), 600, NO_TITLES);
    const k = Math.ceil((16 * 6.2 + 12) / layout.band);
    expect(layout.bandTicks).toHaveLength(Math.ceil(40 / k));
    expect(layout.bandTicks[1].label).toBe(`${labels[k].slice(0, 13)}...`);
    // Thinned labels never overlap: each is narrower than the room between two shown labels.
    expect(16 * 6.2).toBeLessThan(k * layout.band);
  });

  test("five short labels are all shown", () => {
    expect(categoryTicks(["a", "bb", "ccc", "dd", "e"], centres(5, 100), 100).map((t) => t.label)).toEqual(["a", "bb", "ccc", "dd", "e"]);
  });

  test("labels are shortened to what fits a band when at least 7 characters do", () => {
    const labels = ["a rather long category name", "short"];
    expect(categoryTicks(labels, centres(2, 60), 60).map((t) => t.label)).toEqual(["a rat...", "short"]);
  });
});

describe("layoutHorizontal", () => {
  test("bands, height and the label margin", () => {
    const m = model("bar", [[3, 1, 2], [1, 1, 1]], { horizontal: true, labels: ["alpha", "a very long name that goes past the limit", "c"] });
    const layout = layoutHorizontal(m, 500, { x: true, y: false });
    // Two series: slots of 10 px, a group of 22, a band of 32.
    expect(layout.band).toBe(32);
    expect(layout.frame).toMatchObject({ left: Math.ceil(6.2 * 28) + 12 + 18, top: 6, plotHeight: 96, height: 6 + 96 + 24 });
    expect(layout.bandTicks.map((t) => t.label)).toEqual(["alpha", "a very long name that goe...", "c"]);
    expect(layout.centres).toEqual([22, 54, 86]);
  });

  test("one series makes 16 px bars with the rounded end to the right, negatives to the left", () => {
    const layout = layoutHorizontal(model("bar", [[4, -2]], { horizontal: true }), 500, { x: false, y: false });
    expect(layout.band).toBe(26);
    const [positive, negative] = layout.bars;
    expect(bounds(positive.path).left).toBeCloseTo(layout.zero, 1);
    expect(bounds(negative.path).right).toBeCloseTo(layout.zero, 1);
    expect(bounds(positive.path).bottom - bounds(positive.path).top).toBe(16);
    expect(positive.path).toContain("Q");
  });
});

describe("barPath", () => {
  test.each<[string, Parameters<typeof barPath>, string]>([
    ["a plain rectangle", [{ x: 1, y: 2, width: 10, height: 20 }, null], "M1 2H11V22H1Z"],
    ["a rounded top", [{ x: 0, y: 0, width: 10, height: 20 }, "top"], "M0 20V4Q0 0 4 0H6Q10 0 10 4V20Z"],
    ["the radius is at most half the thickness", [{ x: 0, y: 0, width: 4, height: 20 }, "top"], "M0 20V2Q0 0 2 0H2Q4 0 4 2V20Z"],
    ["the radius is at most the length", [{ x: 0, y: 0, width: 10, height: 1 }, "bottom"], "M0 0H10V0Q10 1 9 1H1Q0 1 0 0Z"],
    ["coordinates keep two decimals", [{ x: 0.123, y: 0.456, width: 1.111, height: 2 }, null], "M0.12 0.46H1.23V2.46H0.12Z"],
  ])("%s", (_name, args, path) => {
    expect(barPath(...args)).toBe(path);
  });
});

describe("bottom labels", () => {
  test.each<[number, string, number, { x: number; anchor: string }]>([
    [300, "Jan 2024", 600, { x: 300, anchor: "middle" }],
    [590, "Dec 2024", 600, { x: 598, anchor: "end" }],
    [10, "Jan 2024", 600, { x: 2, anchor: "start" }],
  ])("at %f: %s", (at, label, width, expected) => {
    expect(bottomAnchor(at, label, width)).toEqual(expected);
  });
});

describe("pieGeometry", () => {
  test("one slice is a full ring of two halves", () => {
    const [slice] = pieGeometry({ kind: "pie", slices: [{ name: "a", value: 3 }], total: 3, notes: [] });
    expect(slice.share).toBe(1);
    expect(moves(slice.path)).toBe(2);
  });

  test("slices run clockwise from 12 o'clock; the large-arc flag marks more than half", () => {
    const [big, small] = pieGeometry({ kind: "pie", slices: [{ name: "a", value: 3 }, { name: "b", value: 1 }], total: 4, notes: [] });
    expect(big.path.startsWith("M90 2A88 88 0 1 1 2 90")).toBe(true);
    expect(small.path.startsWith("M2 90A88 88 0 0 1 90 2")).toBe(true);
    expect([big.share, small.share]).toEqual([0.75, 0.25]);
  });
});
