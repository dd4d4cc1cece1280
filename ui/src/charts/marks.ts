// Bars, lines and areas of a cartesian chart, given where each point sits across the chart and
// where each value sits along the value axis.
import { barPath, type BarEnd } from "./barPath";
import type { CartesianModel } from "./chartTypes";
import { CHART, coord, type BarShape, type LinePoint, type LineShape } from "./layoutTypes";

export interface BarGeometry {
  horizontal: boolean;
  /** Cross-axis centre of each point. */
  centres: readonly number[];
  /** Pixel along the value axis of a value, clamped to the axis. */
  valueAt: (value: number) => number;
  thickness: number;
}

/** Returns the number of bar slots per point: one when stacked, else one per series. */
export const barSlots = (model: CartesianModel) => (model.stacked ? 1 : Math.max(1, model.series.length));

/** Returns the width of a point's group of bars. */
export const groupWidth = (slots: number, thickness: number) => slots * thickness + (slots - 1) * CHART.barGap;

function shapeOf(g: BarGeometry, across: number, from: number, to: number, rounded: boolean, positive: boolean): string {
  const start = Math.min(from, to);
  const length = Math.abs(to - from);
  const end: BarEnd = !rounded ? null : g.horizontal ? (positive ? "right" : "left") : positive ? "top" : "bottom";
  return g.horizontal
    ? barPath({ x: start, y: across, width: length, height: g.thickness }, end)
    : barPath({ x: across, y: start, width: g.thickness, height: length }, end);
}

/** Returns the pixel where a bar ends: at least 1 px from its base, away from it in the value's direction. */
function reach(g: BarGeometry, base: number, value: number, positive: boolean): number {
  const target = g.valueAt(value);
  const outward = (positive ? 1 : -1) * (g.horizontal ? 1 : -1);
  return base + outward * Math.max(1, Math.abs(target - base));
}

function groupedBars(model: CartesianModel, g: BarGeometry): BarShape[] {
  const bars: BarShape[] = [];
  const zero = g.valueAt(0);
  const slots = barSlots(model);
  model.labels.forEach((_, index) => {
    const left = g.centres[index] - groupWidth(slots, g.thickness) / 2;
    model.series.forEach((s, series) => {
      const value = s.values[index];
      if (value === null) return;
      const positive = value >= 0;
      const across = left + series * (g.thickness + CHART.barGap);
      bars.push({ series, index, value, path: shapeOf(g, across, zero, reach(g, zero, value, positive), true, positive) });
    });
  });
  return bars;
}

function stackedBars(model: CartesianModel, g: BarGeometry): BarShape[] {
  const bars: BarShape[] = [];
  const across = (index: number) => g.centres[index] - g.thickness / 2;
  model.labels.forEach((_, index) => {
    const values = model.series.map((s) => s.values[index]);
    const lastUp = values.findLastIndex((v) => v !== null && v > 0);
    const lastDown = values.findLastIndex((v) => v !== null && v < 0);
    let up = 0;
    let down = 0;
    values.forEach((value, series) => {
      if (value === null || value === 0) return;
      const positive = value > 0;
      const from = positive ? up : down;
      const to = from + value;
      if (positive) up = to;
      else down = to;
      let base = g.valueAt(from);
      const outward = (positive ? 1 : -1) * (g.horizontal ? 1 : -1);
      // A segment on top of another starts 2 px further out, leaving a gap, when it is long enough.
      if (from !== 0 && Math.abs(g.valueAt(to) - base) > 3) base += outward * CHART.barGap;
      const end = reach(g, base, to, positive);
      const rounded = series === (positive ? lastUp : lastDown);
      bars.push({ series, index, value, path: shapeOf(g, across(index), base, end, rounded, positive) });
    });
  });
  return bars;
}

/** Returns the bars of a bar chart: grouped side by side, or stacked from the value 0. */
export function layoutBars(model: CartesianModel, g: BarGeometry): BarShape[] {
  return model.stacked ? stackedBars(model, g) : groupedBars(model, g);
}

/** Returns one line per series; a null value breaks the line (and the area) into runs. */
export function layoutLines(model: CartesianModel, xs: readonly number[], valueAt: (value: number) => number): LineShape[] {
  const zero = coord(valueAt(0));
  return model.series.map((s, series) => {
    const points: LinePoint[] = [];
    const runs: LinePoint[][] = [];
    let run: LinePoint[] = [];
    s.values.forEach((value, index) => {
      if (value === null) {
        if (run.length > 0) runs.push(run);
        run = [];
        return;
      }
      const point = { index, x: xs[index], y: valueAt(value), value };
      points.push(point);
      run.push(point);
    });
    if (run.length > 0) runs.push(run);
    const trace = (r: LinePoint[]) => r.map((p, i) => `${i === 0 ? "M" : "L"}${coord(p.x)} ${coord(p.y)}`).join("");
    const path = model.type === "scatter" ? "" : runs.map(trace).join("");
    const area =
      model.type === "area"
        ? runs.map((r) => `${trace(r)}L${coord(r[r.length - 1].x)} ${zero}L${coord(r[0].x)} ${zero}Z`).join("")
        : null;
    return { series, path, area, points };
  });
}
