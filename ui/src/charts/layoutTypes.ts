// The geometry of a cartesian chart and the drawing constants it is computed with.

export const CHART = {
  charWidth: 6.2,
  height: 260,
  plotTop: 10,
  maxBarThickness: 24,
  barGap: 2,
  barRadius: 4,
  categoryLabelLength: 16,
  shortestLabel: 7,
  horizontalThickness: { single: 16, grouped: 10 },
  horizontalMinBand: 24,
  horizontalLabelLength: 28,
  axisTitleRoom: 18,
  maxDottedPoints: 30,
  tooltipWidth: 220,
} as const;

export interface AxisTitles {
  x: boolean;
  y: boolean;
}

export interface Frame {
  width: number;
  height: number;
  left: number;
  top: number;
  plotWidth: number;
  plotHeight: number;
}

export interface AxisTick {
  at: number;
  label: string;
}

export interface BarShape {
  series: number;
  index: number;
  value: number;
  path: string;
}

export interface LinePoint {
  index: number;
  x: number;
  y: number;
  value: number;
}

export interface LineShape {
  series: number;
  path: string;
  area: string | null;
  points: LinePoint[];
}

export interface ChartLayout {
  frame: Frame;
  horizontal: boolean;
  valueTicks: AxisTick[];
  bandTicks: AxisTick[];
  zero: number;
  centres: number[];
  band: number;
  bars: BarShape[];
  lines: LineShape[];
}

/** Rounds a coordinate to two decimals for a path. */
export const coord = (n: number) => Math.round(n * 100) / 100;
