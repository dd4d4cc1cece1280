import { describe, expect, test } from "vitest";
import { projectTableColumns, resolveChartData } from "./chartData";
import { parseChartSpec } from "./chartSpec";
import type { ChartData, ChartSpec } from "./chartTypes";

const spec = (block: object): ChartSpec => {
  const outcome = parseChartSpec(JSON.stringify(block));
  if (!outcome.ok) throw new Error(outcome.message);
  return outcome.value;
};
const table = (columns: string[], rows: (string | null)[][] = [["1", "2"]]): ChartData => ({ columns, rows });

const older = table(["month", "total"], [["Jan", "1"]]);
const newer = table(["month", "total", "region"], [["Feb", "2", "eu"]]);
const other = table(["name"]);

describe("resolveChartData", () => {
  test.each<[string, object, (ChartData | null)[], number | null]>([
    ["the newest table with the columns", { type: "bar", x: "month", y: "total" }, [older, newer], 1],
    ["an older table when only it has them", { type: "bar", x: "month", y: "total" }, [older, other], 0],
    ["columns written in another case", { type: "bar", x: "Month", y: ["TOTAL"], series: "Region" }, [older, newer], 1],
    ["a table block without columns takes the newest", { type: "table" }, [older, other], 1],
    ["a table block with columns", { type: "table", columns: ["month"] }, [older, other], 0],
    ["an item without a table counts as an empty one", { type: "table" }, [older, null], 1],
  ])("%s", (_name, block, tables, index) => {
    const outcome = resolveChartData(spec(block), tables);
    expect(outcome.ok && outcome.value.index).toBe(index);
  });

  test("the block's own data is used and comes from no table", () => {
    const outcome = resolveChartData(spec({ type: "bar", x: "a", y: "b", data: [{ a: "x", b: 1 }] }), [older]);
    expect(outcome).toEqual({ ok: true, value: { data: { columns: ["a", "b"], rows: [["x", "1"]] }, index: null } });
  });

  test.each<[string, object, ChartData[], string]>([
    ["no result set", { type: "bar", x: "month", y: "total" }, [], "There is no result set in this conversation to draw from."],
    [
      "no table with every column",
      { type: "bar", x: "month", y: ["total", "month"], series: "region" },
      [older, other],
      'No result set in this conversation has the columns "month", "total", "region".',
    ],
    [
      "an empty data list in a bar block",
      { type: "bar", x: "month", y: ["total", "count"], data: [] },
      [older],
      'The data in the block has no column "month", "total", "count".',
    ],
    ["data missing one column", { type: "line", x: "a", y: "b", data: [{ a: 1 }] }, [], 'The data in the block has no column "b".'],
  ])("fails with %s", (_name, block, tables, message) => {
    expect(resolveChartData(spec(block), tables)).toEqual({ ok: false, message });
  });
});

describe("projectTableColumns", () => {
  test("a table block's columns, in its order, spelled as the data spells them", () => {
    const data = table(["Name", "cost", "region"], [["a", "1", "eu"], ["b"]]);
    expect(projectTableColumns(spec({ type: "table", columns: ["region", "name"] }), data)).toEqual({
      columns: ["region", "Name"],
      rows: [["eu", "a"], [null, "b"]],
    });
  });

  test("without columns the data is shown whole", () => {
    const data = table(["a", "b"]);
    expect(projectTableColumns(spec({ type: "table" }), data)).toBe(data);
  });
});
