import type { Cell } from "../backend/types";

// The records shared by the chart block's reading, its data and its drawing.

/** Rows for a chart: a result table of the conversation, or the block's own rows. */
export interface ChartData {
  columns: readonly string[];
  rows: readonly (readonly Cell[])[];
}

export type ChartType = "bar" | "line" | "area" | "pie" | "scatter" | "table";

/** The checked chart block. */
export interface ChartSpec {
  type: ChartType;
  title: string | null;
  x: string | null;
  y: string[];
  series: string | null;
  columns: string[] | null;
  stacked: boolean;
  horizontal: boolean;
  xLabel: string | null;
  yLabel: string | null;
  data: ChartData | null;
}

export type CartesianType = "bar" | "line" | "area" | "scatter";
export type XKind = "category" | "time" | "number";

export interface ChartSeries {
  name: string;
  values: (number | null)[];
}

export interface CartesianModel {
  kind: "cartesian";
  type: CartesianType;
  labels: string[];
  /** Ascending, one per point; null on category axes. */
  positions: number[] | null;
  xKind: XKind;
  series: ChartSeries[];
  stacked: boolean;
  horizontal: boolean;
  notes: string[];
}

export interface PieSlice {
  name: string;
  value: number;
}

export interface PieModel {
  kind: "pie";
  slices: PieSlice[];
  total: number;
  notes: string[];
}

export type ChartModel = CartesianModel | PieModel;

/** A value, or the sentence that says why there is none. */
export type Outcome<T> = { ok: true; value: T } | { ok: false; message: string };

export const success = <T>(value: T): Outcome<T> => ({ ok: true, value });
export const failure = <T = never>(message: string): Outcome<T> => ({ ok: false, message });
