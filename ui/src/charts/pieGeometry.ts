// The ring of a pie chart: slices clockwise from 12 o'clock between two radii.
import type { PieModel } from "./chartTypes";
import { coord } from "./layoutTypes";

export const PIE = { size: 180, centre: 90, outer: 88, inner: 88 * 0.6 } as const;

export interface PieSliceShape {
  index: number;
  name: string;
  value: number;
  share: number;
  path: string;
}

function point(fraction: number, radius: number): string {
  const angle = fraction * 2 * Math.PI;
  return `${coord(PIE.centre + radius * Math.sin(angle))} ${coord(PIE.centre - radius * Math.cos(angle))}`;
}

/** Returns the path of the ring between two fractions of a full turn. */
export function ringPath(from: number, to: number): string {
  const large = to - from > 0.5 ? 1 : 0;
  const { outer, inner } = PIE;
  return (
    `M${point(from, outer)}A${outer} ${outer} 0 ${large} 1 ${point(to, outer)}` +
    `L${point(to, inner)}A${coord(inner)} ${coord(inner)} 0 ${large} 0 ${point(from, inner)}Z`
  );
}

/** Returns each slice's share and path, in model order. */
export function pieGeometry(model: PieModel): PieSliceShape[] {
  let start = 0;
  return model.slices.map((slice, index) => {
    const share = model.total > 0 ? slice.value / model.total : 0;
    const end = Math.min(1, start + share);
    // An arc cannot end where it starts, so a whole ring is drawn as two halves.
    const path = share >= 0.9999 ? ringPath(0, 0.5) + ringPath(0.5, 1) : ringPath(start, end);
    start = end;
    return { index, name: slice.name, value: slice.value, share, path };
  });
}
