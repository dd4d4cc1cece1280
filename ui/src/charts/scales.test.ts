import { describe, expect, test } from "vitest";
import type { CartesianModel } from "./chartTypes";
import { cartesianModel } from "./modelFixtures";
import { formatShare, formatTick, formatValue, niceStep, spanShare, truncateLabel, valueExtent, valueTicks } from "./scales";
import { timeTicks } from "./timeTicks";

const modelOf = (type: CartesianModel["type"], series: (number | null)[][], stacked = false) => cartesianModel(type, series, { stacked });

describe("niceStep and valueTicks", () => {
  test.each([
    [0.7, 1],
    [1, 1],
    [1.5, 2],
    [3, 5],
    [17.4, 20],
    [60, 100],
    [0.03, 0.05],
  ])("niceStep(%f) = %f", (x, step) => {
    expect(niceStep(x)).toBeCloseTo(step, 12);
  });

  test.each<[number, number, number | undefined, number[]]>([
    [0, 87, undefined, [0, 20, 40, 60, 80, 100]],
    [80, 95, undefined, [80, 85, 90, 95]],
    [-37, 0, undefined, [-40, -30, -20, -10, 0]],
    [0, 1, undefined, [0, 0.2, 0.4, 0.6, 0.8, 1]],
    [0.1, 0.3, 2, [0.1, 0.2, 0.3]],
    [5, 5, undefined, [0, 1, 2, 3, 4, 5]],
    [-5, -5, undefined, [-5, -4, -3, -2, -1, 0]],
    [0, 0, undefined, [0, 1]],
    [Number.NaN, 3, undefined, [0, 1]],
  ])("valueTicks(%f, %f, %s)", (a, b, n, ticks) => {
    expect(valueTicks(a, b, n)).toEqual(ticks);
  });
});

describe("scales near the limits of doubles", () => {
  const MAX = Number.MAX_VALUE;
  test.each<[number, number, number]>([
    [-1e308, 1e308, 5],
    [-MAX, MAX, 5],
    [-MAX, MAX, 1],
    [0, MAX, 5],
    [MAX, MAX, 5],
    [1.7e308, 1.75e308, 5],
  ])("valueTicks(%f, %f, %i) are finite, rising and cover the range", (a, b, n) => {
    const ticks = valueTicks(a, b, n);
    expect(ticks.every(Number.isFinite)).toBe(true);
    expect(ticks.every((t, i) => i === 0 || t > ticks[i - 1])).toBe(true);
    expect(ticks[0]).toBeLessThanOrEqual(a === b ? 0 : a);
    expect(ticks.at(-1)).toBeGreaterThanOrEqual(b);
  });

  test("a span wider than the largest double still gets its nice steps", () => {
    expect(valueTicks(-1e308, 1e308)).toEqual([-1e308, -5e307, 0, 5e307, 1e308]);
  });

  test("a stacked sum past the largest double is held at it", () => {
    const [lo, hi] = valueExtent(modelOf("bar", [[1e308], [1e308], [-1e308], [-1e308]], true));
    expect([lo, hi]).toEqual([-MAX, MAX]);
  });

  test("spanShare places values between the ends without overflowing", () => {
    expect(spanShare(MAX, -MAX, MAX)).toBe(1);
    expect(spanShare(-MAX, -MAX, MAX)).toBe(0);
    expect(spanShare(0, -1e308, 1e308)).toBe(0.5);
    expect(spanShare(3, 3, 3)).toBe(0);
  });
});

describe("valueExtent", () => {
  test.each<[string, CartesianModel, [number, number]]>([
    ["a line far from zero stays there", modelOf("line", [[80, 95]]), [80, 95]],
    ["a line whose minimum is below half its maximum starts at 0", modelOf("line", [[12, 87]]), [0, 87]],
    ["a line below zero stays there", modelOf("scatter", [[-12, -3]]), [-12, -3]],
    ["bars always include 0", modelOf("bar", [[80, 95]]), [0, 95]],
    ["negative bars end at 0", modelOf("bar", [[-37, -5]]), [-37, 0]],
    ["areas always include 0", modelOf("area", [[-3, -1]]), [-3, 0]],
    ["stacked sums positive and negative sides apart", modelOf("bar", [[5, -2], [3, -4], [null, 1]], true), [-6, 8]],
    ["no values at all", modelOf("line", [[null, null]]), [0, 1]],
  ])("%s", (_name, model, extent) => {
    expect(valueExtent(model)).toEqual(extent);
  });
});

describe("tick and value texts", () => {
  test.each<[number[], string[]]>([
    [[0, 5000, 10000, 15000, 20000, 25000], ["0K", "5K", "10K", "15K", "20K", "25K"]],
    [[0, 500, 1000, 1500], ["0", "500", "1,000", "1,500"]],
    [[0, 0.2, 0.4, 0.6, 0.8, 1], ["0.0", "0.2", "0.4", "0.6", "0.8", "1.0"]],
    [[0, 0.05, 0.1, 0.15, 0.2, 0.25], ["0.00", "0.05", "0.10", "0.15", "0.20", "0.25"]],
    [[0, 500_000, 1_000_000, 1_500_000, 2_000_000, 2_500_000], ["0.0M", "0.5M", "1.0M", "1.5M", "2.0M", "2.5M"]],
    [[0, 2e12], ["0T", "2T"]],
    [[-20000, 0, 20000], ["-20K", "0K", "20K"]],
    [[7], ["7"]],
  ])("formatTick over %j", (ticks, labels) => {
    expect(ticks.map((t) => formatTick(t, ticks))).toEqual(labels);
  });

  test.each<[number, string]>([
    [1234567, "1,234,567"],
    [123.456, "123.5"],
    [12.345, "12.35"],
    [0.123456, "0.1235"],
    [2.5, "2.5"],
    [-1500.25, "-1,500.3"],
  ])("formatValue(%f) = %s", (value, text) => {
    expect(formatValue(value)).toBe(text);
  });

  test.each<[number, string]>([
    [0.42, "42%"],
    [0.075, "7.5%"],
    [1, "100%"],
    [0, "0%"],
    [0.001, "0.1%"],
  ])("formatShare(%f) = %s", (share, text) => {
    expect(formatShare(share)).toBe(text);
  });

  test.each<[string, number, string]>([
    ["short", 16, "short"],
    ["a label of twenty ch", 16, "a label of tw..."],
    ["abcdef", 3, "a..."],
  ])("truncateLabel(%s, %i)", (text, length, cut) => {
    expect(truncateLabel(text, length)).toBe(cut);
  });
});

describe("timeTicks", () => {
  const utc = Date.UTC;
  const labels = (a: number, b: number, n?: number) => timeTicks(a, b, n).map((t) => t.label);

  test.each<[string, number, number, string[]]>([
    ["three years: each 1 January", utc(2021, 4, 10), utc(2024, 4, 10), ["2022", "2023", "2024"]],
    ["twenty years: every fifth", utc(2003, 0, 1), utc(2023, 0, 1), ["2005", "2010", "2015", "2020"]],
    ["five months: monthly", utc(2024, 0, 15), utc(2024, 5, 15), ["Feb 2024", "Mar 2024", "Apr 2024", "May 2024", "Jun 2024"]],
    ["a year: every third month from January", utc(2023, 10, 1), utc(2024, 10, 1), ["Jan 2024", "Apr 2024", "Jul 2024", "Oct 2024"]],
    ["a week: every second day", utc(2024, 0, 4, 12), utc(2024, 0, 11, 12), ["5 Jan", "7 Jan", "9 Jan", "11 Jan"]],
    ["six hours: hourly", utc(2024, 0, 5, 8, 30), utc(2024, 0, 5, 14, 30), ["09:00", "10:00", "11:00", "12:00", "13:00", "14:00"]],
    ["one instant", utc(2024, 0, 5, 9), utc(2024, 0, 5, 9), ["09:00"]],
  ])("%s", (_name, a, b, expected) => {
    expect(labels(a, b)).toEqual(expected);
  });

  test("tick values are the instants they name", () => {
    expect(timeTicks(utc(2024, 0, 15), utc(2024, 5, 15))[0].value).toBe(utc(2024, 1, 1));
  });
});
