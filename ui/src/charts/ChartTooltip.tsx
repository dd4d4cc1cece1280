import { chartColor } from "./chartColor";
import { LegendSwatch } from "./ChartLegend";
import { tooltipPlacement, type TooltipRow } from "./hover";
import { CHART } from "./layoutTypes";

export interface ChartTooltipProps {
  x: number;
  y: number;
  chartWidth: number;
  title: string;
  rows: readonly TooltipRow[];
}

/** The values at the hovered point, beside it; it never takes the pointer. */
export function ChartTooltip({ x, y, chartWidth, title, rows }: ChartTooltipProps) {
  const { left, top } = tooltipPlacement(x, y, chartWidth);
  return (
    <div
      role="status"
      className="pointer-events-none absolute z-10 rounded-md border border-line bg-surface px-2 py-1.5 text-[12px] shadow-md"
      style={{ left, top, width: CHART.tooltipWidth }}
    >
      <div className="truncate font-semibold">{title}</div>
      {rows.map((row) => (
        <div key={row.series} className="flex min-w-0 items-center gap-1.5">
          <LegendSwatch color={chartColor(row.series)} shape="line" />
          <span className="font-semibold tabular-nums">{row.value}</span>
          <span className="min-w-0 truncate text-ink-muted">{row.name}</span>
        </div>
      ))}
    </div>
  );
}
