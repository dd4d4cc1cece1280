// The layout of horizontal bar charts: labels down the left, values along the bottom.
import type { CartesianModel } from "./chartTypes";
import { CHART, type ChartLayout } from "./layoutTypes";
import { valueScale } from "./layoutVertical";
import { barSlots, groupWidth, layoutBars } from "./marks";
import { formatTick, truncateLabel, valueExtent, valueTicks } from "./scales";

/** Lays out a horizontal bar chart in a given width; its height follows the number of bars. */
export function layoutHorizontal(model: CartesianModel, width: number, titles: { x: boolean; y: boolean }): ChartLayout {
  const slots = barSlots(model);
  const thickness = slots === 1 ? CHART.horizontalThickness.single : CHART.horizontalThickness.grouped;
  const band = Math.max(CHART.horizontalMinBand, groupWidth(slots, thickness) + 10);
  const longest = Math.min(CHART.horizontalLabelLength, Math.max(1, ...model.labels.map((label) => label.length)));
  const left = Math.ceil(CHART.charWidth * longest) + 12 + (titles.x ? CHART.axisTitleRoom : 0);
  const bottom = 24 + (titles.y ? CHART.axisTitleRoom : 0);
  const plotWidth = Math.max(60, width - left - 22);
  const top = 6;
  const plotHeight = model.labels.length * band;

  const [lo, hi] = valueExtent(model);
  const ticks = valueTicks(lo, hi, Math.max(2, Math.floor(plotWidth / 90)));
  const valueAt = valueScale(ticks, left, plotWidth, false);
  const centres = model.labels.map((_, i) => top + band * (i + 0.5));
  return {
    frame: { width, height: top + plotHeight + bottom, left, top, plotWidth, plotHeight },
    horizontal: true,
    valueTicks: ticks.map((t) => ({ at: valueAt(t), label: formatTick(t, ticks) })),
    bandTicks: model.labels.map((label, i) => ({ at: centres[i], label: truncateLabel(label, CHART.horizontalLabelLength) })),
    zero: valueAt(0),
    centres,
    band,
    bars: layoutBars(model, { horizontal: true, centres, valueAt, thickness }),
    lines: [],
  };
}
