// Ticks for a time axis, in UTC: years, months, days or hours, whichever suits the span.
import { niceStep } from "./scales";

export interface Tick {
  value: number;
  label: string;
}

const DAY = 86_400_000;
const HOUR = 3_600_000;
const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const pad = (n: number) => String(n).padStart(2, "0");

function yearTicks(a: number, b: number, span: number, wanted: number): Tick[] {
  const step = Math.max(1, niceStep(span / (365 * DAY) / wanted));
  const ticks: Tick[] = [];
  for (let year = Math.ceil(new Date(a).getUTCFullYear() / step) * step; ; year += step) {
    const at = Date.UTC(year, 0, 1);
    if (at > b) break;
    if (at >= a) ticks.push({ value: at, label: String(year) });
  }
  return ticks;
}

function monthTicks(a: number, b: number, span: number, wanted: number): Tick[] {
  const months = span / (30.4 * DAY);
  const step = [1, 2, 3, 6, 12].find((s) => months / s <= wanted) ?? 12;
  const start = new Date(a);
  const ticks: Tick[] = [];
  // Months counted from January 1970 keep every step-th month of the year (step divides 12).
  const first = start.getUTCFullYear() * 12 + Math.ceil(start.getUTCMonth() / step) * step;
  for (let index = first; ; index += step) {
    const year = Math.floor(index / 12);
    const month = index % 12;
    const at = Date.UTC(year, month, 1);
    if (at > b) break;
    if (at >= a) ticks.push({ value: at, label: `${MONTHS[month]} ${year}` });
  }
  return ticks;
}

function dayTicks(a: number, b: number, span: number, wanted: number): Tick[] {
  const step = Math.max(1, Math.ceil(span / DAY / wanted)) * DAY;
  const ticks: Tick[] = [];
  for (let at = Math.ceil(a / DAY) * DAY; at <= b; at += step) {
    const date = new Date(at);
    ticks.push({ value: at, label: `${date.getUTCDate()} ${MONTHS[date.getUTCMonth()]}` });
  }
  return ticks;
}

function hourTicks(a: number, b: number, span: number, wanted: number): Tick[] {
  const hours = [1, 2, 3, 6, 12, 24].find((s) => span / HOUR / s <= wanted) ?? 24;
  const step = hours * HOUR;
  const ticks: Tick[] = [];
  for (let at = Math.ceil(a / step) * step; at <= b; at += step) {
    const date = new Date(at);
    ticks.push({ value: at, label: `${pad(date.getUTCHours())}:${pad(date.getUTCMinutes())}` });
  }
  return ticks;
}

/** Returns ticks between a and b (ms since 1970), about `wanted` of them. */
export function timeTicks(a: number, b: number, wanted = 6): Tick[] {
  const span = Math.max(1, b - a);
  if (span > 730 * DAY) return yearTicks(a, b, span, wanted);
  if (span > 60 * DAY) return monthTicks(a, b, span, wanted);
  if (span > 2 * DAY) return dayTicks(a, b, span, wanted);
  return hourTicks(a, b, span, wanted);
}
