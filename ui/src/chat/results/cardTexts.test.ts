import { describe, expect, test } from "vitest";
import { rowCountText, statementSummary } from "./cardTexts";

describe("rowCountText", () => {
  test.each<[number, number | null | undefined, string]>([
    [5000, 12345, "first 5,000 of 12,345 rows"],
    [1, 1, "1 row"],
    [1, undefined, "1 row"],
    [0, null, "0 rows"],
    [1234, 1234, "1,234 rows"],
    [3, 2, "3 rows"],
  ])("%i of %s", (shown, total, text) => {
    expect(rowCountText(shown, total)).toBe(text);
  });
});

describe("statementSummary", () => {
  test.each<[string | null, string, number | undefined, string]>([
    ["SELECT a,\n   b\n\tFROM t  ", "", undefined, "SELECT a, b FROM t"],
    [null, "provider: aws", undefined, "provider: aws"],
    [`SELECT ${"x".repeat(129)}   ${"y".repeat(60)}`, "", undefined, `SELECT ${"x".repeat(129)}...`],
    ["a".repeat(200), "", undefined, `${"a".repeat(137)}...`],
    ["abcdefghij", "", 8, "abcde..."],
  ])("%j", (sql, fallback, limit, summary) => {
    expect(statementSummary({ sql }, fallback, limit)).toBe(summary);
  });
});
