// A chart fence's body and the conversation's result items, to what its card shows.
import { projectTableColumns, resolveChartData } from "../../charts/chartData";
import { buildChartModel } from "../../charts/chartModel";
import { parseChartSpec } from "../../charts/chartSpec";
import { failure, success, type ChartData, type ChartModel, type ChartSpec, type Outcome } from "../../charts/chartTypes";
import type { ResultItem } from "./resultItem";

export interface BuiltChart<T extends ResultItem> {
  spec: ChartSpec;
  data: ChartData;
  /** The result item the rows came from; null for the block's own rows. */
  item: T | null;
  /** Null for a table block. */
  model: ChartModel | null;
}

const EMPTY: ChartData = { columns: [], rows: [] };

/** Checks the block, finds its rows and builds its model; the first failure's message otherwise. */
export function buildChart<T extends ResultItem>(source: string, items: readonly T[]): Outcome<BuiltChart<T>> {
  const spec = parseChartSpec(source);
  if (!spec.ok) return spec;
  const resolved = resolveChartData(
    spec.value,
    items.map((item) => item.table ?? EMPTY),
  );
  if (!resolved.ok) return resolved;
  const { data, index } = resolved.value;
  const item = index === null ? null : items[index];
  if (spec.value.type === "table") return success({ spec: spec.value, data: projectTableColumns(spec.value, data), item, model: null });
  const model = buildChartModel(spec.value, data);
  if (!model.ok) return failure(model.message);
  return success({ spec: spec.value, data, item, model: model.value });
}
