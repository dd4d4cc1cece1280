import { chartColor } from "./chartColor";
import type { CartesianModel } from "./chartTypes";
import type { Hover } from "./hover";
import { CHART, type ChartLayout, type LinePoint } from "./layoutTypes";

const RIM = { stroke: "var(--color-surface)", strokeWidth: 2 } as const;

function Dots({ points, series, radius }: { points: readonly LinePoint[]; series: number; radius: number }) {
  return points.map((p) => <circle key={p.index} cx={p.x} cy={p.y} r={radius} style={{ fill: chartColor(series), ...RIM }} />);
}

/** The bars, or each series' area, line and dots. */
export function SeriesMarks({ model, layout }: { model: CartesianModel; layout: ChartLayout }) {
  const dotted = model.type === "scatter" || model.labels.length <= CHART.maxDottedPoints;
  return (
    <g>
      {layout.bars.map((bar) => (
        <path key={`${bar.series}-${bar.index}`} d={bar.path} style={{ fill: chartColor(bar.series) }} />
      ))}
      {layout.lines.map((line) => (
        <g key={line.series}>
          {line.area ? <path d={line.area} style={{ fill: chartColor(line.series), fillOpacity: 0.1 }} /> : null}
          {line.path ? (
            <path
              d={line.path}
              fill="none"
              strokeWidth={2}
              strokeLinejoin="round"
              strokeLinecap="round"
              style={{ stroke: chartColor(line.series) }}
            />
          ) : null}
          {dotted ? <Dots points={line.points} series={line.series} radius={model.type === "scatter" ? 4 : 3.5} /> : null}
        </g>
      ))}
    </g>
  );
}

export interface HoverMarksProps {
  model: CartesianModel;
  layout: ChartLayout;
  hover: Hover | null;
  /** `band` is drawn under the series; `point` (the hover line and the enlarged dots) over them. */
  stage: "band" | "point";
}

/** What marks the hovered point: a band or a line through it, and its dots drawn larger. */
export function HoverMarks({ model, layout, hover, stage }: HoverMarksProps) {
  if (hover === null) return null;
  const { frame } = layout;
  const centre = layout.centres[hover.index];
  const muted = "var(--color-ink-muted)";
  if (stage === "band") {
    if (layout.band <= 0) return null;
    return layout.horizontal ? (
      <rect x={frame.left} y={centre - layout.band / 2} width={frame.plotWidth} height={layout.band} style={{ fill: muted, fillOpacity: 0.1 }} />
    ) : (
      <rect x={centre - layout.band / 2} y={frame.top} width={layout.band} height={frame.plotHeight} style={{ fill: muted, fillOpacity: 0.1 }} />
    );
  }
  const showLine = layout.band === 0 && model.type !== "scatter" && !layout.horizontal;
  return (
    <g>
      {showLine ? <line x1={centre} x2={centre} y1={frame.top} y2={frame.top + frame.plotHeight} strokeWidth={1} style={{ stroke: muted }} /> : null}
      {layout.lines.map((line) => {
        if (model.type === "scatter" && line.series !== hover.series) return null;
        const point = line.points.find((p) => p.index === hover.index);
        return point ? <Dots key={line.series} points={[point]} series={line.series} radius={5} /> : null;
      })}
    </g>
  );
}
