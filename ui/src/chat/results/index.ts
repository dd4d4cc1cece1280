export { buildChart, type BuiltChart } from "./buildChart";
export { rowCountText, statementSummary } from "./cardTexts";
export { ChartBlockView, type ChartBlockViewProps } from "./ChartBlockView";
export { CompactResultTable, type CompactResultTableProps } from "./CompactResultTable";
export { ResultCard, type CardChart, type ResultCardProps } from "./ResultCard";
export type { ResultItem, ResultTableLike } from "./resultItem";
export { StatementView, type StatementViewProps } from "./StatementView";
export { ViewToggleButton, type ViewToggleButtonProps } from "./ViewToggleButton";
