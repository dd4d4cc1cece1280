// Shaping rows into series: one series per value column, or one per name of a series column; and
// folding surplus series into "Other".
import type { Cell } from "../backend/types";
import type { ChartSeries } from "./chartTypes";
import { parseChartNumber } from "./chartValues";

export const MAX_SERIES = 8;
export const OTHER = "Other";

export interface Shaped {
  labels: string[];
  series: ChartSeries[];
  /** Cells that were neither empty nor numbers. */
  unreadable: number;
}

const isBlank = (cell: Cell | undefined) => cell === null || cell === undefined || cell.trim() === "";

/** Reads a cell as a number, counting cells that hold something else. */
export function numberCounter() {
  let unreadable = 0;
  return {
    read(cell: Cell | undefined): number | null {
      const value = parseChartNumber(cell);
      if (value === null && !isBlank(cell)) unreadable += 1;
      return value;
    },
    get unreadable() {
      return unreadable;
    },
  };
}

/** One series per value column, one point per row. */
export function seriesByColumn(rows: readonly (readonly Cell[])[], x: number, ys: { name: string; index: number }[]): Shaped {
  const counter = numberCounter();
  const labels = rows.map((row) => row[x] ?? "");
  const series = ys.map(({ name, index }) => ({ name, values: rows.map((row) => counter.read(row[index])) }));
  return { labels, series, unreadable: counter.unreadable };
}

/**
 * One series per distinct text of the series column, in first-seen order ("(none)" for null); rows
 * with the same label and series are summed. Scatter charts keep one point per row.
 */
export function pivotBySeries(rows: readonly (readonly Cell[])[], x: number, y: number, seriesColumn: number, pointPerRow: boolean): Shaped {
  const counter = numberCounter();
  const labels: string[] = [];
  const labelIndex = new Map<string, number>();
  const seriesIndex = new Map<string, number>();
  const series: ChartSeries[] = [];
  const cells: { point: number; series: number; value: number | null }[] = [];
  for (const row of rows) {
    const label = row[x] ?? "";
    let point = pointPerRow ? undefined : labelIndex.get(label);
    if (point === undefined) {
      point = labels.push(label) - 1;
      if (!pointPerRow) labelIndex.set(label, point);
    }
    const name = row[seriesColumn] ?? "(none)";
    let s = seriesIndex.get(name);
    if (s === undefined) {
      s = series.push({ name, values: [] }) - 1;
      seriesIndex.set(name, s);
    }
    cells.push({ point, series: s, value: counter.read(row[y]) });
  }
  for (const entry of series) entry.values = new Array<number | null>(labels.length).fill(null);
  for (const { point, series: s, value } of cells) {
    if (value === null) continue;
    const values = series[s].values;
    values[point] = (values[point] ?? 0) + value;
  }
  return { labels, series, unreadable: counter.unreadable };
}

/** Keeps at most 8 series: with more, the 7 largest by absolute sum and one "Other" adding up the rest. */
export function capSeries(series: ChartSeries[]): { series: ChartSeries[]; note: string | null } {
  if (series.length <= MAX_SERIES) return { series, note: null };
  const size = (s: ChartSeries) => s.values.reduce<number>((sum, v) => sum + (v === null ? 0 : Math.abs(v)), 0);
  const ranked = series.map((s, i) => ({ i, size: size(s) })).sort((a, b) => b.size - a.size || a.i - b.i);
  const kept = new Set(ranked.slice(0, MAX_SERIES - 1).map((entry) => entry.i));
  const rest = series.filter((_, i) => !kept.has(i));
  const points = series[0].values.length;
  const other: (number | null)[] = [];
  for (let p = 0; p < points; p++) {
    let sum: number | null = null;
    for (const s of rest) if (s.values[p] !== null) sum = (sum ?? 0) + s.values[p]!;
    other.push(sum);
  }
  return {
    series: [...series.filter((_, i) => kept.has(i)), { name: OTHER, values: other }],
    note: `Showing the 7 largest of ${series.length} series. The rest are added together as ${OTHER}.`,
  };
}
