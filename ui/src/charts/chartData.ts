// Finding the rows a chart is drawn from: the block's own rows, or the newest result set of the
// conversation that has every column the block names.
import { failure, success, type ChartData, type ChartSpec, type Outcome } from "./chartTypes";
import { findColumn } from "./chartValues";

export interface ResolvedData {
  data: ChartData;
  /** Position of the result table the rows came from; null for the block's own rows. */
  index: number | null;
}

const quoted = (names: readonly string[]) => names.map((name) => `"${name}"`).join(", ");

/** Returns the column names the block needs, each exact spelling once. */
export function neededColumns(spec: ChartSpec): string[] {
  const wanted = spec.type === "table" ? (spec.columns ?? []) : [spec.x ?? "", ...spec.y, ...(spec.series ? [spec.series] : [])];
  return [...new Set(wanted)];
}

const hasAll = (data: ChartData, names: readonly string[]) => names.every((name) => findColumn(data.columns, name) !== -1);

/** Picks the chart's rows; `tables` are the conversation's result tables, oldest first. */
export function resolveChartData(spec: ChartSpec, tables: readonly (ChartData | null)[]): Outcome<ResolvedData> {
  const needed = neededColumns(spec);
  if (spec.data !== null) {
    const missing = needed.filter((name) => findColumn(spec.data!.columns, name) === -1);
    if (missing.length > 0) return failure(`The data in the block has no column ${quoted(missing)}.`);
    return success({ data: spec.data, index: null });
  }
  if (tables.length === 0) return failure("There is no result set in this conversation to draw from.");
  for (let i = tables.length - 1; i >= 0; i--) {
    const table = tables[i] ?? { columns: [], rows: [] };
    if (hasAll(table, needed)) return success({ data: table, index: i });
  }
  return failure(`No result set in this conversation has the columns ${quoted(needed)}.`);
}

/** For a table block that lists columns: the data cut to them, in that order; otherwise the data. */
export function projectTableColumns(spec: ChartSpec, data: ChartData): ChartData {
  if (spec.type !== "table" || spec.columns === null) return data;
  const indexes = spec.columns.map((name) => findColumn(data.columns, name)).filter((i) => i !== -1);
  return {
    columns: indexes.map((i) => data.columns[i]),
    rows: data.rows.map((row) => indexes.map((i) => row[i] ?? null)),
  };
}
