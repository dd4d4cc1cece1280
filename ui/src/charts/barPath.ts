// The shape of one bar: a rectangle whose two corners at one end may be rounded.
import { CHART, coord } from "./layoutTypes";

export type BarEnd = "top" | "bottom" | "left" | "right" | null;

export interface BarRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Returns the SVG path of a bar; `end` names the rounded end, null for a plain rectangle. */
export function barPath({ x, y, width, height }: BarRect, end: BarEnd): string {
  const x2 = x + width;
  const y2 = y + height;
  const vertical = end === "top" || end === "bottom";
  const thickness = vertical ? width : height;
  const length = vertical ? height : width;
  const r = end === null ? 0 : Math.min(CHART.barRadius, thickness / 2, length);
  const p = (px: number, py: number) => `${coord(px)} ${coord(py)}`;
  if (r <= 0) return `M${p(x, y)}H${coord(x2)}V${coord(y2)}H${coord(x)}Z`;
  switch (end) {
    case "top":
      return `M${p(x, y2)}V${coord(y + r)}Q${p(x, y)} ${p(x + r, y)}H${coord(x2 - r)}Q${p(x2, y)} ${p(x2, y + r)}V${coord(y2)}Z`;
    case "bottom":
      return `M${p(x, y)}H${coord(x2)}V${coord(y2 - r)}Q${p(x2, y2)} ${p(x2 - r, y2)}H${coord(x + r)}Q${p(x, y2)} ${p(x, y2 - r)}Z`;
    case "right":
      return `M${p(x, y)}H${coord(x2 - r)}Q${p(x2, y)} ${p(x2, y + r)}V${coord(y2 - r)}Q${p(x2, y2)} ${p(x2 - r, y2)}H${coord(x)}Z`;
    default:
      return `M${p(x2, y)}V${coord(y2)}H${coord(x + r)}Q${p(x, y2)} ${p(x, y2 - r)}V${coord(y + r)}Q${p(x, y)} ${p(x + r, y)}Z`;
  }
}
