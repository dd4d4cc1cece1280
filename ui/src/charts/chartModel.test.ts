import { describe, expect, test } from "vitest";
import { buildChartModel } from "./chartModel";
import { parseChartSpec } from "./chartSpec";
import type { CartesianModel, ChartData, ChartModel, PieModel } from "./chartTypes";

function build(block: object, columns: string[], rows: (string | null)[][]) {
  const spec = parseChartSpec(JSON.stringify(block));
  if (!spec.ok) throw new Error(spec.message);
  const data: ChartData = { columns, rows };
  return buildChartModel(spec.value, data);
}
function model(block: object, columns: string[], rows: (string | null)[][]): ChartModel {
  const outcome = build(block, columns, rows);
  if (!outcome.ok) throw new Error(outcome.message);
  return outcome.value;
}
const cartesian = (...args: Parameters<typeof model>) => model(...args) as CartesianModel;
const pie = (...args: Parameters<typeof model>) => model(...args) as PieModel;

describe("cartesian model", () => {
  test("one series per y column, labels in row order", () => {
    const m = cartesian({ type: "bar", x: "m", y: ["a", "b"] }, ["m", "a", "b"], [["Jan", "1", "2"], [null, "3", null]]);
    expect(m).toMatchObject({ labels: ["Jan", ""], xKind: "category", positions: null, stacked: false, notes: [] });
    expect(m.series).toEqual([
      { name: "a", values: [1, 3] },
      { name: "b", values: [2, null] },
    ]);
  });

  test.each<[string, string, string[], string, number[] | null]>([
    ["months on a line chart are times", "line", ["2024-02", "2024-01"], "time", [Date.UTC(2024, 0, 1), Date.UTC(2024, 1, 1)]],
    ["months on a bar chart are categories", "bar", ["2024-01", "2024-02"], "category", null],
    ["years are times", "area", ["2020", "2019"], "time", [Date.UTC(2019, 0, 1), Date.UTC(2020, 0, 1)]],
    ["1899 is a number", "line", ["1900", "1899"], "number", [1899, 1900]],
    ["mixed labels are categories", "scatter", ["1", "x"], "category", null],
  ])("%s", (_name, type, labels, xKind, positions) => {
    const m = cartesian({ type, x: "x", y: "v" }, ["x", "v"], labels.map((l, i) => [l, String(i)]));
    expect(m.xKind).toBe(xKind);
    expect(m.positions).toEqual(positions);
  });

  test("points are sorted by position, values moving with them, equal positions in row order", () => {
    const m = cartesian({ type: "line", x: "d", y: "v" }, ["d", "v"], [["2024-03-02", "3"], ["2024-03-01", "1"], ["2024-03-02", "4"]]);
    expect(m.labels).toEqual(["2024-03-01", "2024-03-02", "2024-03-02"]);
    expect(m.series[0].values).toEqual([1, 3, 4]);
  });

  test("a series column pivots the first y; equal labels and series are summed", () => {
    const rows = [["Jan", "eu", "1"], ["Jan", "us", "2"], ["Feb", "eu", "3"], ["Jan", "eu", "10"], ["Feb", null, "5"]];
    const m = cartesian({ type: "bar", x: "m", y: ["v", "w"], series: "r" }, ["m", "r", "v"], rows);
    expect(m.labels).toEqual(["Jan", "Feb"]);
    expect(m.series).toEqual([
      { name: "eu", values: [11, 3] },
      { name: "us", values: [2, null] },
      { name: "(none)", values: [null, 5] },
    ]);
    expect(m.notes).toEqual(['With a series column only "v" is drawn.']);
  });

  test("a scatter chart with a series column keeps one point per row", () => {
    const m = cartesian({ type: "scatter", x: "x", y: "y", series: "s" }, ["x", "y", "s"], [["a", "1", "p"], ["a", "2", "q"]]);
    expect(m.labels).toEqual(["a", "a"]);
    expect(m.series).toEqual([
      { name: "p", values: [1, null] },
      { name: "q", values: [null, 2] },
    ]);
  });

  test.each<[string, string[], string]>([
    ["one cell", ["1", "n/a", ""], "1 value that is not a number was left out."],
    ["several cells", ["x", "y", "3"], "2 values that are not numbers were left out."],
  ])("unreadable values are counted: %s", (_name, cells, note) => {
    const m = cartesian({ type: "bar", x: "k", y: "v" }, ["k", "v"], cells.map((c, i) => [String(i), c]));
    expect(m.notes).toEqual([note]);
  });

  test.each<[string, object, number, number, string]>([
    ["an upright bar chart", { type: "bar" }, 250, 200, "Showing the first 200 of 250 points."],
    ["a horizontal bar chart", { type: "bar", horizontal: true }, 30, 25, "Showing the first 25 of 30 points."],
    ["a line chart over dates keeps the earliest", { type: "line" }, 2500, 2000, "Showing the first 2,000 of 2,500 points."],
  ])("the point limit of %s", (_name, block, count, kept, note) => {
    const rows = Array.from({ length: count }, (_, i) => [new Date(Date.UTC(2020, 0, 1) + (count - i) * 86_400_000).toISOString().slice(0, 10), String(i)]);
    const m = cartesian({ ...block, x: "d", y: "v" }, ["d", "v"], rows);
    expect(m.labels).toHaveLength(kept);
    expect(m.series[0].values).toHaveLength(kept);
    expect(m.notes).toEqual([note]);
    if (m.positions) {
      expect(m.labels[0]).toBe(rows[count - 1][0]);
      expect(m.positions).toHaveLength(kept);
      expect(m.positions.at(-1)).toBe(Date.parse(m.labels.at(-1)!));
    }
  });

  test.each([
    [8, 8, []],
    [9, 8, ["Showing the 7 largest of 9 series. The rest are added together as Other."]],
  ])("%i series become %i", (count, kept, notes) => {
    const columns = ["k", ...Array.from({ length: count }, (_, i) => `s${i}`)];
    // Series i holds i + 1 at the first point, and -1 or null at the second.
    const rows = [
      ["a", ...Array.from({ length: count }, (_, i) => String(i + 1))],
      ["b", ...Array.from({ length: count }, (_, i) => (i === 0 ? null : "-1"))],
    ];
    const m = cartesian({ type: "line", x: "k", y: columns.slice(1) }, columns, rows);
    expect(m.series).toHaveLength(kept);
    expect(m.notes).toEqual(notes);
    if (count === 9) {
      expect(m.series.map((s) => s.name)).toEqual(["s2", "s3", "s4", "s5", "s6", "s7", "s8", "Other"]);
      expect(m.series[7].values).toEqual([3, -1]);
    }
  });

  test("only a bar chart lies on its side, and only a bar chart takes the shorter point limit", () => {
    const rows = Array.from({ length: 30 }, (_, i) => [`k${i}`, String(i)]);
    const bars = cartesian({ type: "bar", x: "k", y: "v", horizontal: true }, ["k", "v"], rows);
    expect(bars.horizontal).toBe(true);
    for (const type of ["line", "area", "scatter"]) {
      const m = cartesian({ type, x: "k", y: "v", horizontal: true }, ["k", "v"], rows);
      expect(m.horizontal).toBe(false);
      expect(m.labels).toHaveLength(30);
      expect(m.notes).toEqual([]);
    }
  });

  test("stacking needs a bar chart that asks for it with two series or more", () => {
    expect(cartesian({ type: "bar", x: "k", y: ["a", "b"], stacked: true }, ["k", "a", "b"], [["x", "1", "2"]]).stacked).toBe(true);
    expect(cartesian({ type: "bar", x: "k", y: ["a"], stacked: true }, ["k", "a"], [["x", "1"]]).stacked).toBe(false);
    expect(cartesian({ type: "line", x: "k", y: ["a", "b"], stacked: true }, ["k", "a", "b"], [["x", "1", "2"]]).stacked).toBe(false);
  });

  test.each<[string, object, string[], (string | null)[][], string]>([
    ["no rows", { type: "bar", x: "k", y: "v" }, ["k", "v"], [], "There is nothing to draw: the result set has no rows."],
    ["only text in one column", { type: "bar", x: "k", y: "v" }, ["k", "v"], [["a", "x"]], 'There is nothing to draw: "v" holds no numbers.'],
    ["only text in two", { type: "line", x: "k", y: ["v", "w"] }, ["k", "v", "w"], [["a", null, "x"]], 'There is nothing to draw: "v", "w" hold no numbers.'],
  ])("fails with %s", (_name, block, columns, rows, message) => {
    expect(build(block, columns, rows)).toEqual({ ok: false, message });
  });
});

describe("pie model", () => {
  test("only amounts above zero make slices; the rest are counted", () => {
    const m = pie({ type: "pie", x: "k", y: "v" }, ["k", "v"], [["a", "5"], ["b", "0"], ["c", "-3"], ["d", "n/a"]]);
    expect(m).toEqual({ kind: "pie", slices: [{ name: "a", value: 5 }], total: 5, notes: ["3 rows with no amount above zero were left out."] });
  });

  test("equal names add up, null names are (none), one row left out is counted once", () => {
    const m = pie({ type: "donut", x: "k", y: "v" }, ["k", "v"], [["a", "1"], [null, "2"], ["a", "3"], ["b", null]]);
    expect(m.slices).toEqual([
      { name: "a", value: 4 },
      { name: "(none)", value: 2 },
    ]);
    expect(m.notes).toEqual(["1 row with no amount above zero was left out."]);
  });

  test("more than eight slices become the seven largest and Other", () => {
    const rows = [1, 9, 2, 8, 3, 7, 4, 6, 5, 6].map((v, i) => [`s${i}`, String(v)]);
    const m = pie({ type: "pie", x: "k", y: "v" }, ["k", "v"], rows);
    expect(m.slices.map((s) => s.name)).toEqual(["s1", "s3", "s5", "s7", "s9", "s8", "s6", "Other"]);
    expect(m.slices.at(-1)!.value).toBe(1 + 2 + 3);
    expect(m.total).toBe(51);
    expect(m.notes).toEqual(["Showing the 7 largest of 10 parts. The rest are added together as Other."]);
  });

  test("no amount above zero fails", () => {
    expect(build({ type: "pie", x: "k", y: "v" }, ["k", "v"], [["a", "0"]])).toEqual({
      ok: false,
      message: 'There is nothing to draw: "v" holds no amounts above zero.',
    });
  });
});
