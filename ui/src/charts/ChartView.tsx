import { CartesianChart } from "./CartesianChart";
import type { ChartModel } from "./chartTypes";
import { PieChart } from "./PieChart";

export interface ChartViewProps {
  model: ChartModel;
  title: string;
  xLabel: string | null;
  yLabel: string | null;
}

/** Draws a chart model: a ring for a pie, two axes for everything else. */
export function ChartView({ model, title, xLabel, yLabel }: ChartViewProps) {
  return model.kind === "pie" ? (
    <PieChart model={model} title={title} />
  ) : (
    <CartesianChart model={model} title={title} xLabel={xLabel} yLabel={yLabel} />
  );
}
