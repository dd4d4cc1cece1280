// The pie model: one slice per label with an amount above zero, at most 8 slices.
import { failure, success, type ChartData, type ChartSpec, type Outcome, type PieModel, type PieSlice } from "./chartTypes";
import { findColumn, parseChartNumber } from "./chartValues";
import { MAX_SERIES, OTHER } from "./seriesShaping";

const grouped = (n: number) => n.toLocaleString("en-US");

/** Builds a pie from the label column `x` and the first value column. */
export function buildPieModel(spec: ChartSpec, data: ChartData): Outcome<PieModel> {
  const x = findColumn(data.columns, spec.x!);
  const y = findColumn(data.columns, spec.y[0]);
  const byName = new Map<string, PieSlice>();
  let slices: PieSlice[] = [];
  let leftOut = 0;
  for (const row of data.rows) {
    const value = parseChartNumber(row[y]);
    if (value === null || value <= 0) {
      leftOut += 1;
      continue;
    }
    const name = row[x] ?? "(none)";
    const slice = byName.get(name);
    if (slice) {
      slice.value += value;
    } else {
      const added = { name, value };
      byName.set(name, added);
      slices.push(added);
    }
  }
  const notes: string[] = [];
  if (leftOut > 0) {
    notes.push(`${grouped(leftOut)} ${leftOut === 1 ? "row" : "rows"} with no amount above zero ${leftOut === 1 ? "was" : "were"} left out.`);
  }
  if (slices.length === 0) return failure(`There is nothing to draw: "${spec.y[0]}" holds no amounts above zero.`);
  if (slices.length > MAX_SERIES) {
    const ranked = slices.map((slice, i) => ({ slice, i })).sort((a, b) => b.slice.value - a.slice.value || a.i - b.i);
    const rest = ranked.slice(MAX_SERIES - 1).reduce((sum, entry) => sum + entry.slice.value, 0);
    notes.push(`Showing the 7 largest of ${slices.length} parts. The rest are added together as ${OTHER}.`);
    slices = [...ranked.slice(0, MAX_SERIES - 1).map((entry) => entry.slice), { name: OTHER, value: rest }];
  }
  return success({ kind: "pie", slices, total: slices.reduce((sum, slice) => sum + slice.value, 0), notes });
}
