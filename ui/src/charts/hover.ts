// Reading values with the pointer or the keyboard: which point is hovered, where the tooltip goes
// and what it lists.
import type { CartesianModel } from "./chartTypes";
import { CHART, type ChartLayout } from "./layoutTypes";
import { formatValue } from "./scales";

export interface Hover {
  index: number;
  /** The hovered series of a scatter chart; null elsewhere. */
  series: number | null;
  /** Where the tooltip points, in the chart's coordinates. */
  x: number;
  y: number;
}

/** Returns the point whose centre is nearest to `along` on the label axis. */
export function nearestIndex(layout: ChartLayout, along: number): number {
  let best = 0;
  layout.centres.forEach((centre, i) => {
    if (Math.abs(centre - along) < Math.abs(layout.centres[best] - along)) best = i;
  });
  return best;
}

/** Returns the scatter point of any series nearest to (x, y), or null when there is none. */
export function nearestScatterPoint(layout: ChartLayout, x: number, y: number): { index: number; series: number } | null {
  let best: { index: number; series: number; distance: number } | null = null;
  for (const line of layout.lines) {
    for (const p of line.points) {
      const distance = Math.hypot(p.x - x, p.y - y);
      if (best === null || distance < best.distance) best = { index: p.index, series: line.series, distance };
    }
  }
  return best && { index: best.index, series: best.series };
}

/** Returns the hover for pointer position (x, y) over the plot. */
export function pointerHover(model: CartesianModel, layout: ChartLayout, x: number, y: number): Hover | null {
  if (model.type === "scatter") {
    const nearest = nearestScatterPoint(layout, x, y);
    return nearest && { ...nearest, x, y };
  }
  return { index: nearestIndex(layout, layout.horizontal ? y : x), series: null, x, y };
}

const NEXT_KEYS = new Set(["ArrowRight", "ArrowDown"]);
const PREVIOUS_KEYS = new Set(["ArrowLeft", "ArrowUp"]);

/** Returns the point an arrow key moves to (the first one from no hover), or undefined for other keys. */
export function stepIndex(current: number | null, key: string, count: number): number | undefined {
  if (!NEXT_KEYS.has(key) && !PREVIOUS_KEYS.has(key)) return undefined;
  if (current === null) return 0;
  const next = current + (NEXT_KEYS.has(key) ? 1 : -1);
  return Math.min(count - 1, Math.max(0, next));
}

/** Returns the hover that keyboard reading puts on point `index`. */
export function keyboardHover(model: CartesianModel, layout: ChartLayout, index: number): Hover {
  const centre = layout.centres[index];
  if (layout.horizontal) return { index, series: null, x: layout.zero, y: centre };
  const series = model.type === "scatter" ? model.series.findIndex((s) => s.values[index] !== null) : -1;
  const dot = series === -1 ? undefined : layout.lines[series]?.points.find((p) => p.index === index);
  if (dot) return { index, series, x: dot.x, y: dot.y };
  return { index, series: series === -1 ? null : series, x: centre, y: layout.frame.top + 24 };
}

export interface TooltipRow {
  series: number;
  name: string;
  value: string;
}

/** Returns the tooltip's rows: each series with a value at the point (only the hovered one for scatter). */
export function tooltipRows(model: CartesianModel, hover: Hover): TooltipRow[] {
  const rows: TooltipRow[] = [];
  model.series.forEach((s, series) => {
    const value = s.values[hover.index];
    if (value === null || value === undefined) return;
    if (model.type === "scatter" && hover.series !== series) return;
    rows.push({ series, name: s.name, value: formatValue(value) });
  });
  return rows;
}

/** Returns the tooltip's top-left corner: right of the point, or left of it when there is no room. */
export function tooltipPlacement(x: number, y: number, chartWidth: number): { left: number; top: number } {
  const width = CHART.tooltipWidth;
  const left = x + 14 + width > chartWidth ? Math.max(0, x - 14 - width) : x + 14;
  return { left, top: Math.max(0, y - 12) };
}
