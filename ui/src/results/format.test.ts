import { describe, expect, it } from "vitest";
import { computedColumnWidth, displayedWidths } from "./columnWidths";
import { cellPreview, formatElapsed, formatRowCount, looksLikeJson } from "./format";

describe("elapsed times and counts", () => {
  it.each([
    [0, "0 ms"],
    [999, "999 ms"],
    [1000, "1.00 s"],
    [1500, "1.50 s"],
    [9999, "10.00 s"],
    [10000, "10.0 s"],
    [12345, "12.3 s"],
    [60000, "1 min 0 s"],
    [61234, "1 min 1 s"],
    [119600, "2 min 0 s"],
  ])("formatElapsed(%d) = %s", (ms, text) => expect(formatElapsed(ms)).toBe(text));

  it.each([
    [0, "0 rows"],
    [1, "1 row"],
    [1234, "1,234 rows"],
    [1234567, "1,234,567 rows"],
  ])("formatRowCount(%d) = %s", (n, text) => expect(formatRowCount(n)).toBe(text));
});

describe("cell text", () => {
  it("shows NULL and the first 300 characters on one line", () => {
    const long = ("ab\n\tcd  ".repeat(1000)).slice(0, 5000);
    expect(cellPreview(null)).toBe("NULL");
    expect(cellPreview(long)).toBe(long.slice(0, 300).replace(/\s+/g, " "));
    expect(cellPreview(long)).not.toMatch(/\n/);
  });

  it.each([
    ['{"a":1}', true],
    ["[1,2]", true],
    [' {"a":1}', false],
    ["{", false],
    ["[1,2", false],
    [null, false],
  ])("looksLikeJson(%j) = %s", (text, expected) => expect(looksLikeJson(text)).toBe(expected));
});

describe("column widths", () => {
  it.each([
    ["a 10-character name over null cells", "abcdefghij", [[null], [null]], 102],
    ["id with one-digit cells", "id", [["1"], ["2"]], 72],
    ["cells of 44 characters or more", "x", [["y".repeat(80)]], 343],
    ["a 60-character name", "n".repeat(60), [], 360],
  ])("%s", (_name, header, rows, width) => {
    expect(computedColumnWidth(header, 0, rows as (string | null)[][])).toBe(width);
  });

  it("samples only the first 50 rows", () => {
    const rows = [...Array.from({ length: 50 }, () => ["1"]), ["y".repeat(40)]];
    expect(computedColumnWidth("id", 0, rows)).toBe(72);
  });

  it("stretches narrow columns to fill, and not wide ones", () => {
    expect(displayedWidths([72, 100], 800, true)).toEqual({ widths: [307, 426], innerWidth: 785 });
    expect(displayedWidths([72, 100], 800, false)).toEqual({ widths: [72, 100], innerWidth: 224 });
    expect(displayedWidths([500, 400], 800, true)).toEqual({ widths: [500, 400], innerWidth: 952 });
  });
});
