// Building what the drawing needs from a checked block and its rows: labels, numeric series, the
// kind of horizontal axis, the point and series limits, and the notes shown under the chart.
import { failure, success, type CartesianModel, type CartesianType, type ChartData, type ChartModel, type ChartSpec, type Outcome, type XKind } from "./chartTypes";
import { findColumn, parseChartDate, parseChartNumber } from "./chartValues";
import { buildPieModel } from "./pieModel";
import { capSeries, pivotBySeries, seriesByColumn, type Shaped } from "./seriesShaping";

export const POINT_LIMITS = { bar: 200, horizontalBar: 25, other: 2000 } as const;

const grouped = (n: number) => n.toLocaleString("en-US");
const quoted = (names: readonly string[]) => names.map((name) => `"${name}"`).join(", ");

function pointLimit(type: CartesianType, horizontal: boolean): number {
  if (type !== "bar") return POINT_LIMITS.other;
  return horizontal ? POINT_LIMITS.horizontalBar : POINT_LIMITS.bar;
}

/** Bar charts are always categorical; others take dates first, then numbers, then categories. */
function axisOf(type: CartesianType, labels: readonly string[]): { xKind: XKind; positions: number[] | null } {
  if (type === "bar") return { xKind: "category", positions: null };
  const dates = labels.map(parseChartDate);
  if (dates.every((d) => d !== null)) return { xKind: "time", positions: dates as number[] };
  const numbers = labels.map(parseChartNumber);
  if (numbers.every((n) => n !== null)) return { xKind: "number", positions: numbers as number[] };
  return { xKind: "category", positions: null };
}

/** Sorts the points by position; equal positions keep their row order. */
function sortByPosition(shaped: Shaped, positions: number[]): { shaped: Shaped; positions: number[] } {
  const order = positions.map((_, i) => i).sort((a, b) => positions[a] - positions[b] || a - b);
  return {
    positions: order.map((i) => positions[i]),
    shaped: {
      ...shaped,
      labels: order.map((i) => shaped.labels[i]),
      series: shaped.series.map((s) => ({ name: s.name, values: order.map((i) => s.values[i]) })),
    },
  };
}

function shape(spec: ChartSpec, data: ChartData, notes: string[]): Shaped {
  const x = findColumn(data.columns, spec.x!);
  if (spec.series !== null) {
    if (spec.y.length > 1) notes.push(`With a series column only "${spec.y[0]}" is drawn.`);
    return pivotBySeries(data.rows, x, findColumn(data.columns, spec.y[0]), findColumn(data.columns, spec.series), spec.type === "scatter");
  }
  return seriesByColumn(data.rows, x, spec.y.map((name) => ({ name, index: findColumn(data.columns, name) })));
}

function buildCartesianModel(spec: ChartSpec & { type: CartesianType }, data: ChartData): Outcome<CartesianModel> {
  if (data.rows.length === 0) return failure("There is nothing to draw: the result set has no rows.");
  const notes: string[] = [];
  let shaped = shape(spec, data, notes);
  if (shaped.unreadable > 0) {
    const what = shaped.unreadable === 1 ? "value that is not a number was" : "values that are not numbers were";
    notes.push(`${grouped(shaped.unreadable)} ${what} left out.`);
  }
  const axis = axisOf(spec.type, shaped.labels);
  let positions = axis.positions;
  if (positions !== null) ({ shaped, positions } = sortByPosition(shaped, positions));
  const limit = pointLimit(spec.type, spec.horizontal);
  if (shaped.labels.length > limit) {
    notes.push(`Showing the first ${grouped(limit)} of ${grouped(shaped.labels.length)} points.`);
    shaped = {
      ...shaped,
      labels: shaped.labels.slice(0, limit),
      series: shaped.series.map((s) => ({ name: s.name, values: s.values.slice(0, limit) })),
    };
    positions = positions?.slice(0, limit) ?? null;
  }
  const capped = capSeries(shaped.series);
  if (capped.note !== null) notes.push(capped.note);
  if (!capped.series.some((s) => s.values.some((v) => v !== null))) {
    return failure(`There is nothing to draw: ${quoted(spec.y)} ${spec.y.length === 1 ? "holds" : "hold"} no numbers.`);
  }
  const isBar = spec.type === "bar";
  return success({
    kind: "cartesian",
    type: spec.type,
    labels: shaped.labels,
    positions,
    xKind: axis.xKind,
    series: capped.series,
    stacked: isBar && spec.stacked && capped.series.length >= 2,
    horizontal: isBar && spec.horizontal,
    notes,
  });
}

/** Builds the model of a chart block that is not a table. */
export function buildChartModel(spec: ChartSpec, data: ChartData): Outcome<ChartModel> {
  if (spec.type === "table") return failure("A table block has no chart.");
  if (spec.type === "pie") return buildPieModel(spec, data);
  return buildCartesianModel(spec as ChartSpec & { type: CartesianType }, data);
}
