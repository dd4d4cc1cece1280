import { useMemo, useState } from "react";
import { chartColor } from "./chartColor";
import { LegendSwatch } from "./ChartLegend";
import type { PieModel } from "./chartTypes";
import { PIE, pieGeometry } from "./pieGeometry";
import { formatShare, formatValue } from "./scales";

/** Returns the ring's accessible name: the title, then each slice's name, value and share. */
export function pieLabel(title: string, model: PieModel): string {
  const slices = pieGeometry(model).map((s) => `${s.name}: ${formatValue(s.value)}, ${formatShare(s.share)}`);
  return `${title}. ${slices.join(". ")}.`;
}

/** A ring with the total in the middle and a table of the slices beside it. */
export function PieChart({ model, title }: { model: PieModel; title: string }) {
  const [hovered, setHovered] = useState<number | null>(null);
  const slices = useMemo(() => pieGeometry(model), [model]);
  const label = useMemo(() => pieLabel(title, model), [title, model]);
  return (
    <div className="flex flex-wrap items-center gap-x-6 gap-y-2" data-chart-kind="pie">
      <svg role="img" aria-label={label} width={PIE.size} height={PIE.size} viewBox={`0 0 ${PIE.size} ${PIE.size}`} className="shrink-0">
        {slices.map((slice) => (
          <path
            key={slice.index}
            d={slice.path}
            onPointerEnter={() => setHovered(slice.index)}
            onPointerLeave={() => setHovered(null)}
            style={{
              fill: chartColor(slice.index),
              stroke: "var(--color-surface)",
              strokeWidth: 2,
              opacity: hovered !== null && hovered !== slice.index ? 0.45 : 1,
            }}
          />
        ))}
        <text x={PIE.centre} y={PIE.centre - 2} textAnchor="middle" style={{ fill: "var(--color-ink)", fontSize: 18, fontWeight: 600 }}>
          {formatValue(model.total)}
        </text>
        <text x={PIE.centre} y={PIE.centre + 15} textAnchor="middle" style={{ fill: "var(--color-ink-muted)", fontSize: 11 }}>
          total
        </text>
      </svg>
      <div className="grid max-w-[420px] min-w-[200px] flex-1 grid-cols-[auto_minmax(0,1fr)_auto_auto] text-[12px]" data-pie-table>
        {slices.map((slice) => (
          <div
            key={slice.index}
            className={`col-span-4 grid grid-cols-subgrid items-center gap-x-2 rounded px-1 py-0.5 ${hovered === slice.index ? "bg-surface-sunken" : ""}`}
            onPointerEnter={() => setHovered(slice.index)}
            onPointerLeave={() => setHovered(null)}
          >
            <LegendSwatch color={chartColor(slice.index)} shape="box" />
            <span className="selectable truncate" title={slice.name}>
              {slice.name}
            </span>
            <span className="selectable text-right font-semibold tabular-nums">{formatValue(slice.value)}</span>
            <span className="text-right text-ink-muted tabular-nums">{formatShare(slice.share)}</span>
          </div>
        ))}
      </div>
    </div>
  );
}
