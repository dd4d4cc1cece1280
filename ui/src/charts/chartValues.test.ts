import { describe, expect, test } from "vitest";
import { findColumn, parseChartDate, parseChartNumber } from "./chartValues";

describe("parseChartNumber", () => {
  test.each<[string | null, number | null]>([
    ["1,234.5", 1234.5],
    [" 12 ", 12],
    ["7%", 7],
    ["50 %", 50],
    ["-1,000,000", -1_000_000],
    ["+.5", 0.5],
    ["5.", 5],
    ["-1.5e3", -1500],
    ["1.234,5", null],
    ["1,23", null],
    ["1,2345", null],
    ["$5", null],
    ["12 kg", null],
    ["Infinity", null],
    ["1e999", null],
    ["0x1F", null],
    ["", null],
    ["%", null],
    [null, null],
  ])("%j reads as %j", (cell, expected) => {
    expect(parseChartNumber(cell)).toBe(expected);
  });
});

describe("parseChartDate", () => {
  const utc = Date.UTC;
  test.each<[string | null, number | null]>([
    ["2024", utc(2024, 0, 1)],
    ["2024-03", utc(2024, 2, 1)],
    [" 2024-03-05 ", utc(2024, 2, 5)],
    ["2024-02-31", utc(2024, 2, 2)],
    ["1900", utc(1900, 0, 1)],
    ["1899", null],
    ["2101-01-01", null],
    ["2024-13", null],
    ["2024-01-00", null],
    ["2024-3-5", null],
    // Each field at both ends of its range, and one past.
    ["2024-12", utc(2024, 11, 1)],
    ["2024-12-31", utc(2024, 11, 31)],
    ["2100-12-31", utc(2100, 11, 31)],
    ["2024-00", null],
    ["2024-01-32", null],
    ["2024-03-01T10:00:00+05:30", utc(2024, 2, 1, 4, 30)],
    ["2024-03-01 04:30Z", utc(2024, 2, 1, 4, 30)],
    ["2024-03-01t04:30:15.123z", utc(2024, 2, 1, 4, 30, 15)],
    ["2024-03-01 10:00:00+00", utc(2024, 2, 1, 10)],
    ["2024-03-01 10:00 -0130", utc(2024, 2, 1, 11, 30)],
    ["1850-06-01 12:00", utc(1850, 5, 1, 12)],
    ["2024-02-30 10:00", null],
    ["2024-03-01 25:00", null],
    ["2024-03-01T10", null],
    ["2024-12-31 23:59:59", utc(2024, 11, 31, 23, 59, 59)],
    ["2024-01-01 00:00:00", utc(2024, 0, 1)],
    ["2024-02-29 12:00", utc(2024, 1, 29, 12)],
    ["2023-02-29 12:00", null],
    ["2024-04-31 12:00", null],
    ["2024-13-01 12:00", null],
    ["2024-00-10 12:00", null],
    ["2024-01-00 12:00", null],
    ["2024-03-01 24:00", null],
    ["2024-03-01 10:60", null],
    ["2024-03-01 10:00:60", null],
    ["2024-03-01 10:00+23:59", utc(2024, 1, 29, 10, 1)],
    ["2024-03-01 10:00-23:59", utc(2024, 2, 2, 9, 59)],
    ["2024-03-01 10:00+24:00", null],
    ["2024-03-01 10:00+05:60", null],
    ["March 2024", null],
    [null, null],
  ])("%j reads as %j", (cell, expected) => {
    expect(parseChartDate(cell)).toBe(expected);
  });
});

describe("findColumn", () => {
  test.each<[string[], string, number]>([
    [["region", "Region"], "Region", 1],
    [["region", "total"], "Region", 0],
    [["a", "b"], "c", -1],
  ])("%j, %s", (columns, wanted, index) => {
    expect(findColumn(columns, wanted)).toBe(index);
  });
});
