import { chartColor } from "./chartColor";

export type SwatchShape = "box" | "line" | "dot";

/** A 12 by 12 mark in a series colour. */
export function LegendSwatch({ color, shape }: { color: string; shape: SwatchShape }) {
  return (
    <svg width={12} height={12} viewBox="0 0 12 12" aria-hidden className="shrink-0">
      {shape === "box" ? <rect x={1} y={2} width={10} height={8} rx={2} style={{ fill: color }} /> : null}
      {shape === "line" ? <line x1={1} y1={6} x2={11} y2={6} strokeWidth={2.5} strokeLinecap="round" style={{ stroke: color }} /> : null}
      {shape === "dot" ? <circle cx={6} cy={6} r={4} style={{ fill: color }} /> : null}
    </svg>
  );
}

/** The series names with their swatches; nothing for a single series. */
export function ChartLegend({ names, shape }: { names: readonly string[]; shape: SwatchShape }) {
  if (names.length < 2) return null;
  return (
    <div className="flex flex-wrap gap-x-3 gap-y-0.5 text-[12px] text-ink-muted" data-chart-legend>
      {names.map((name, i) => (
        <span key={i} className="flex max-w-[220px] min-w-0 items-center gap-1">
          <LegendSwatch color={chartColor(i)} shape={shape} />
          <span className="selectable truncate" title={name}>
            {name}
          </span>
        </span>
      ))}
    </div>
  );
}
