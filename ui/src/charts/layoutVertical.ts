// The layout of line, area, scatter and upright bar charts: values up the left, labels along the bottom.
import type { CartesianModel } from "./chartTypes";
import { CHART, type AxisTick, type AxisTitles, type ChartLayout } from "./layoutTypes";
import { barSlots, layoutBars, layoutLines } from "./marks";
import { formatTick, spanShare, truncateLabel, valueExtent, valueTicks } from "./scales";
import { timeTicks } from "./timeTicks";

const longest = (labels: readonly string[], max: number) =>
  Math.min(max, Math.max(1, ...labels.map((label) => label.length)));

/** Returns a function placing a value between the first and last tick, clamped to them. */
export function valueScale(ticks: readonly number[], from: number, span: number, reversed: boolean) {
  const lo = ticks[0];
  const hi = ticks[ticks.length - 1];
  return (value: number) => {
    const share = spanShare(Math.min(hi, Math.max(lo, value)), lo, hi);
    return reversed ? from + span - share * span : from + share * span;
  };
}

/** Labels of a category axis: all, shortened to fit a band, or every k-th when even 7 characters do not fit. */
export function categoryTicks(labels: readonly string[], centres: readonly number[], band: number): AxisTick[] {
  const longestLabel = longest(labels, CHART.categoryLabelLength);
  const fits = Math.floor((band - 8) / CHART.charWidth);
  if (fits >= Math.min(longestLabel, CHART.shortestLabel)) {
    const length = Math.min(CHART.categoryLabelLength, fits);
    return labels.map((label, i) => ({ at: centres[i], label: truncateLabel(label, length) }));
  }
  const k = Math.max(1, Math.ceil((longestLabel * CHART.charWidth + 12) / band));
  const ticks: AxisTick[] = [];
  for (let i = 0; i < labels.length; i += k) ticks.push({ at: centres[i], label: truncateLabel(labels[i], CHART.categoryLabelLength) });
  return ticks;
}

function positionTicks(model: CartesianModel, positions: readonly number[], xAt: (p: number) => number, plotWidth: number): AxisTick[] {
  const first = positions[0];
  const last = positions[positions.length - 1];
  let ticks: AxisTick[];
  if (model.xKind === "time") {
    ticks = timeTicks(first, last, Math.max(2, Math.floor(plotWidth / 90))).map((t) => ({ at: xAt(t.value), label: t.label }));
  } else {
    const values = valueTicks(first, last, Math.max(2, Math.floor(plotWidth / 80))).filter((v) => v >= first && v <= last);
    ticks = values.map((v) => ({ at: xAt(v), label: formatTick(v, values) }));
  }
  if (ticks.length > 0) return ticks;
  const ends = positions.length === 1 ? [0] : [0, positions.length - 1];
  return ends.map((i) => ({ at: xAt(positions[i]), label: truncateLabel(model.labels[i], CHART.categoryLabelLength) }));
}

/** Lays out a chart with a vertical value axis in a given width. */
export function layoutVertical(model: CartesianModel, width: number, titles: AxisTitles): ChartLayout {
  const [lo, hi] = valueExtent(model);
  const ticks = valueTicks(lo, hi, 5);
  const tickLabels = ticks.map((t) => formatTick(t, ticks));
  const left = Math.ceil(CHART.charWidth * longest(tickLabels, 12)) + 12 + (titles.y ? CHART.axisTitleRoom : 0);
  const bottom = 24 + (titles.x ? CHART.axisTitleRoom : 0);
  const plotWidth = Math.max(60, width - left - 14);
  const plotHeight = 250 - bottom;
  const top = CHART.plotTop;
  const valueAt = valueScale(ticks, top, plotHeight, true);
  const count = Math.max(1, model.labels.length);

  let centres: number[];
  let band = 0;
  let bandTicks: AxisTick[];
  const positions = model.positions;
  if (positions !== null && positions.length > 0) {
    const first = positions[0];
    const last = positions[positions.length - 1];
    const xAt = (p: number) => (first === last ? left + plotWidth / 2 : left + 10 + spanShare(p, first, last) * (plotWidth - 20));
    centres = positions.map(xAt);
    bandTicks = positionTicks(model, positions, xAt, plotWidth);
  } else {
    band = plotWidth / count;
    centres = model.labels.map((_, i) => left + band * (i + 0.5));
    bandTicks = categoryTicks(model.labels, centres, band);
  }

  const slots = barSlots(model);
  const thickness = Math.max(1, Math.min(CHART.maxBarThickness, (band * 0.72 - (slots - 1) * CHART.barGap) / slots));
  const isBar = model.type === "bar";
  return {
    frame: { width, height: CHART.height, left, top, plotWidth, plotHeight },
    horizontal: false,
    valueTicks: ticks.map((t, i) => ({ at: valueAt(t), label: tickLabels[i] })),
    bandTicks,
    zero: valueAt(0),
    centres,
    band,
    bars: isBar ? layoutBars(model, { horizontal: false, centres, valueAt, thickness }) : [],
    lines: isBar ? [] : layoutLines(model, centres, valueAt),
  };
}
