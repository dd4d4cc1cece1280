// Chart models for the tests: category labels L0, L1, ... and series s0, s1, ... of the given values.
import type { CartesianModel } from "./chartTypes";

export function cartesianModel(type: CartesianModel["type"], series: (number | null)[][], over: Partial<CartesianModel> = {}): CartesianModel {
  return {
    kind: "cartesian",
    type,
    labels: series[0].map((_, i) => `L${i}`),
    positions: null,
    xKind: "category",
    series: series.map((values, i) => ({ name: `s${i}`, values })),
    stacked: false,
    horizontal: false,
    notes: [],
    ...over,
  };
}
