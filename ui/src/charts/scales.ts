// Value scales: nice steps, tick values, the value range of a model, and the texts of ticks,
// values and shares.
import type { CartesianModel } from "./chartTypes";

/** Returns 1, 2, 5 or 10 times the power of ten at or below x, the smallest not below x. */
export function niceStep(x: number): number {
  const p = 10 ** Math.floor(Math.log10(x));
  const m = x / p;
  return p * (m <= 1 ? 1 : m <= 2 ? 2 : m <= 5 ? 5 : 10);
}

const significant = (value: number) => Number(value.toPrecision(12));

/** The value moved into the range of finite doubles: a sum or a tick that overflowed stays on the axis. */
const finite = (value: number) => Math.min(Number.MAX_VALUE, Math.max(-Number.MAX_VALUE, value));

/** The largest power of ten a double holds: the step of an axis that spans nearly all doubles. */
const LARGEST_STEP = 1e308;

/**
 * Returns where `value` lies between `from` (0) and `to` (1), a zero-wide span counting as 1. Both
 * ends are halved first, so values near the limits of doubles never overflow into Infinity or NaN.
 */
export function spanShare(value: number, from: number, to: number): number {
  return (value / 2 - from / 2) / (to / 2 - from / 2 || 0.5);
}

/** Returns tick values covering a..b in nice steps, about `intervals` of them; all of them finite. */
export function valueTicks(a: number, b: number, intervals = 5): number[] {
  if (!Number.isFinite(a) || !Number.isFinite(b)) return [0, 1];
  if (a === b) {
    if (a === 0) return [0, 1];
    return a > 0 ? valueTicks(0, a, intervals) : valueTicks(a, 0, intervals);
  }
  // Half the span cannot overflow, even from -1e308 to 1e308; a step beyond doubles is capped.
  const step = Math.min(niceStep(((b / 2 - a / 2) / Math.max(1, intervals)) * 2), LARGEST_STEP);
  const ticks: number[] = [];
  for (let i = Math.floor(a / step); i <= Math.ceil(b / step); i++) ticks.push(finite(significant(i * step)));
  return ticks;
}

/** Returns the smallest and largest value the axis must show. */
export function valueExtent(model: CartesianModel): [number, number] {
  let lo = Infinity;
  let hi = -Infinity;
  if (model.stacked) {
    for (let p = 0; p < model.labels.length; p++) {
      let up = 0;
      let down = 0;
      for (const s of model.series) {
        const v = s.values[p] ?? 0;
        if (v > 0) up += v;
        else down += v;
      }
      lo = Math.min(lo, finite(down));
      hi = Math.max(hi, finite(up));
    }
  } else {
    for (const s of model.series) {
      for (const v of s.values) {
        if (v === null) continue;
        lo = Math.min(lo, v);
        hi = Math.max(hi, v);
      }
    }
  }
  if (lo === Infinity) return [0, 1];
  if (model.type === "bar" || model.type === "area" || (lo >= 0 && lo <= hi / 2)) return [Math.min(lo, 0), Math.max(hi, 0)];
  return [lo, hi];
}

const UNITS: [number, string][] = [
  [1e12, "T"],
  [1e9, "B"],
  [1e6, "M"],
  [1e3, "K"],
];

/** Returns a tick's label; every tick of one axis gets the same unit and decimals. */
export function formatTick(value: number, ticks: readonly number[]): string {
  const largest = Math.max(...ticks.map(Math.abs));
  const step = ticks.length > 1 ? significant(Math.abs(ticks[1] - ticks[0])) : 1;
  if (largest >= 10_000) {
    const [unit, letter] = UNITS.find(([size]) => largest >= size)!;
    const scaled = step / unit;
    const decimals = scaled >= 1 ? 0 : scaled >= 0.1 ? 1 : 2;
    return `${(value / unit).toFixed(decimals)}${letter}`;
  }
  const decimals = step >= 1 ? 0 : Math.min(6, Math.ceil(-Math.log10(step)));
  return value.toLocaleString("en-US", { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
}

/** Returns a value for tooltips and the pie: grouped digits, fewer decimals the larger it is. */
export function formatValue(value: number): string {
  const size = Math.abs(value);
  const decimals = Number.isInteger(value) ? 0 : size >= 100 ? 1 : size >= 1 ? 2 : 4;
  return value.toLocaleString("en-US", { maximumFractionDigits: decimals });
}

/** Returns a share from 0 to 1 as a percentage: "42%", "7.5%". */
export function formatShare(share: number): string {
  const percent = share * 100;
  return `${percent.toFixed(percent >= 10 || percent === 0 ? 0 : 1)}%`;
}

/** Cuts a label longer than `length` to its first characters and "...". */
export function truncateLabel(text: string, length: number): string {
  return text.length > length ? `${text.slice(0, Math.max(1, length - 3))}...` : text;
}
