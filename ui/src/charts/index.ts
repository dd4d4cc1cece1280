export { projectTableColumns, resolveChartData } from "./chartData";
export { buildChartModel } from "./chartModel";
export { chartTitle, parseChartSpec } from "./chartSpec";
export type { CartesianModel, ChartData, ChartModel, ChartSpec, Outcome, PieModel } from "./chartTypes";
export { findColumn, parseChartDate, parseChartNumber } from "./chartValues";
export { ChartView, type ChartViewProps } from "./ChartView";
