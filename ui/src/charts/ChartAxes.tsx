import { CHART, type ChartLayout } from "./layoutTypes";
import { truncateLabel } from "./scales";

/** Cuts an axis title to the length of its axis, so it never runs past the plot. */
const fitTitle = (title: string, room: number) => truncateLabel(title, Math.max(1, Math.floor(room / CHART.charWidth)));

/** Where a bottom label is anchored: centred, or pulled in to stay 2 px inside the chart. */
export function bottomAnchor(at: number, label: string, width: number): { x: number; anchor: "start" | "middle" | "end" } {
  const half = (label.length * CHART.charWidth) / 2;
  if (at + half > width - 2) return { x: width - 2, anchor: "end" };
  if (at - half < 2) return { x: 2, anchor: "start" };
  return { x: at, anchor: "middle" };
}

export interface ChartAxesProps {
  layout: ChartLayout;
  xLabel: string | null;
  yLabel: string | null;
}

/** Grid lines at the value ticks, the tick labels and the axis titles; no axis lines. */
export function ChartAxes({ layout, xLabel, yLabel }: ChartAxesProps) {
  const { frame, horizontal } = layout;
  const bottom = frame.top + frame.plotHeight;
  const right = frame.left + frame.plotWidth;
  const leftTicks = horizontal ? layout.bandTicks : layout.valueTicks;
  const bottomTicks = horizontal ? layout.valueTicks : layout.bandTicks;
  const bottomTitle = horizontal ? yLabel : xLabel;
  const leftTitle = horizontal ? xLabel : yLabel;
  const bottomRoom = Math.min(frame.plotWidth, 2 * Math.min(frame.left + frame.plotWidth / 2, frame.width - frame.left - frame.plotWidth / 2));
  const text = { fill: "var(--color-ink-muted)", fontSize: 11, fontVariantNumeric: "tabular-nums" } as const;
  return (
    <g aria-hidden>
      {layout.valueTicks.map((tick, i) =>
        horizontal ? (
          <line key={i} x1={tick.at} x2={tick.at} y1={frame.top} y2={bottom} strokeWidth={1} style={{ stroke: "var(--color-line)" }} />
        ) : (
          <line key={i} x1={frame.left} x2={right} y1={tick.at} y2={tick.at} strokeWidth={1} style={{ stroke: "var(--color-line)" }} />
        ),
      )}
      {leftTicks.map((tick, i) => (
        <text key={i} x={frame.left - 8} y={tick.at} textAnchor="end" dominantBaseline="middle" style={text}>
          {tick.label}
        </text>
      ))}
      {bottomTicks.map((tick, i) => {
        const { x, anchor } = bottomAnchor(tick.at, tick.label, frame.width);
        return (
          <text key={i} x={x} y={bottom + 15} textAnchor={anchor} style={text}>
            {tick.label}
          </text>
        );
      })}
      {bottomTitle ? (
        <text x={frame.left + frame.plotWidth / 2} y={frame.height - 4} textAnchor="middle" style={text}>
          {fitTitle(bottomTitle, bottomRoom)}
        </text>
      ) : null}
      {leftTitle ? (
        <text transform={`translate(11 ${frame.top + frame.plotHeight / 2}) rotate(-90)`} textAnchor="middle" style={text}>
          {fitTitle(leftTitle, frame.plotHeight)}
        </text>
      ) : null}
    </g>
  );
}
