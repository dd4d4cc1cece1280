import { describe, expect, test } from "vitest";
import { chartTitle, parseChartSpec, SPEC_MESSAGES } from "./chartSpec";
import type { ChartSpec } from "./chartTypes";

const read = (block: unknown) => parseChartSpec(typeof block === "string" ? block : JSON.stringify(block));
const spec = (block: unknown): ChartSpec => {
  const outcome = read(block);
  if (!outcome.ok) throw new Error(outcome.message);
  return outcome.value;
};

describe("parseChartSpec refuses", () => {
  test.each<[string, unknown, string]>([
    ["text that is not JSON", "{type: bar}", SPEC_MESSAGES.notJson],
    ["an empty body", "", SPEC_MESSAGES.notJson],
    ["unclosed nesting", "[".repeat(200_000), SPEC_MESSAGES.notJson],
    ["a list nested 100,000 deep", "[".repeat(100_000) + "]".repeat(100_000), SPEC_MESSAGES.notObject],
    ["a list", [{ type: "bar" }], SPEC_MESSAGES.notObject],
    ["null", "null", SPEC_MESSAGES.notObject],
    ["a string", '"bar"', SPEC_MESSAGES.notObject],
    ["an unknown type", { type: "histogram", x: "a", y: "b" }, SPEC_MESSAGES.type],
    ["a type that names an object property", { type: "constructor", x: "a", y: "b" }, SPEC_MESSAGES.type],
    ["a type that is not text", { type: 3, x: "a", y: "b" }, SPEC_MESSAGES.type],
    ["an empty y list", { type: "bar", x: "a", y: [] }, SPEC_MESSAGES.y],
    ["a y list with a blank name", { type: "bar", x: "a", y: ["cost", " "] }, SPEC_MESSAGES.y],
    ["an empty y list in a table block", { type: "table", y: [] }, SPEC_MESSAGES.y],
    ["a y that is a number", { type: "line", x: "a", y: 3 }, SPEC_MESSAGES.y],
    ["a missing x", { type: "bar", y: "b" }, SPEC_MESSAGES.x],
    ["a blank x", { type: "bar", x: "  ", y: "b" }, SPEC_MESSAGES.x],
    ["a missing y", { type: "pie", x: "a" }, SPEC_MESSAGES.y],
    ["columns that are a number", { type: "table", columns: 5 }, SPEC_MESSAGES.columns],
    ["an empty columns list", { type: "table", columns: [] }, SPEC_MESSAGES.columns],
    ["data that is text", { type: "table", data: "rows" }, SPEC_MESSAGES.data],
    ["data rows that are not objects", { type: "table", data: [{ a: 1 }, [1]] }, SPEC_MESSAGES.data],
    ["data rows of the table form that are not lists", { type: "table", data: { columns: ["a"], rows: [{ a: 1 }] } }, SPEC_MESSAGES.data],
    ["the table form without columns", { type: "table", data: { rows: [[1]] } }, SPEC_MESSAGES.data],
  ])("%s", (_name, block, message) => {
    expect(read(block)).toEqual({ ok: false, message });
  });
});

describe("parseChartSpec reads", () => {
  test.each<[string, unknown, Partial<ChartSpec>]>([
    ["an alias in another case", { type: " Column ", x: "a", y: "b" }, { type: "bar" }],
    ["donut as a pie", { type: "donut", x: "a", y: "b" }, { type: "pie" }],
    ["doughnut as a pie", { type: "doughnut", x: "a", y: "b" }, { type: "pie" }],
    ["y as one string", { type: "bar", x: " a ", y: " cost " }, { x: "a", y: ["cost"] }],
    ["stacked only when exactly true", { type: "bar", x: "a", y: "b", stacked: "true", horizontal: true }, { stacked: false, horizontal: true }],
    ["blank or non-text titles as none", { type: "bar", x: "a", y: "b", title: " ", xLabel: 3, yLabel: " Cost " }, { title: null, xLabel: null, yLabel: "Cost" }],
    ["a table block without y", { type: "table", y: null }, { type: "table", y: [], x: null, columns: null, data: null }],
    ["columns as one string", { type: "table", columns: "name" }, { columns: ["name"] }],
    [
      "data as row objects, cells made text",
      { type: "table", data: [{ a: 1, b: "x" }, { b: null, c: true, d: { e: [1, 2] } }] },
      { data: { columns: ["a", "b", "c", "d"], rows: [["1", "x", null, null], [null, null, "true", '{"e":[1,2]}']] } },
    ],
    [
      "data in the columns and rows form",
      { type: "table", data: { columns: ["a", "b"], rows: [[2.5], [1, 2, 3]] } },
      { data: { columns: ["a", "b"], rows: [["2.5", null], ["1", "2"]] } },
    ],
    ["an empty data list", { type: "table", data: [] }, { data: { columns: [], rows: [] } }],
  ])("%s", (_name, block, expected) => {
    expect(spec(block)).toMatchObject(expected);
  });

  test("a cell nested too deep to be written again is empty", () => {
    const deep = "[".repeat(100_000) + "]".repeat(100_000);
    expect(spec(`{"type":"table","data":{"columns":["a","b"],"rows":[[${deep},"x"]]}}`).data!.rows).toEqual([[null, "x"]]);
  });

  test("only the first 5000 rows of the block's data are kept, and only they must be objects", () => {
    const rows = [...Array.from({ length: 5000 }, (_, i) => ({ n: i })), "not an object"];
    expect(spec({ type: "table", data: rows }).data!.rows).toHaveLength(5000);
    const table = { columns: ["n"], rows: Array.from({ length: 6000 }, (_, i) => [i]) };
    expect(spec({ type: "table", data: table }).data!.rows).toHaveLength(5000);
  });
});

describe("chartTitle", () => {
  test.each<[string, unknown, string]>([
    ["the block's title", { type: "bar", x: "month", y: "total", title: "Spend" }, "Spend"],
    ["a table block without a title", { type: "table" }, "Result"],
    ["values by label", { type: "bar", x: "month", y: "total" }, "total by month"],
    ["several values", { type: "line", x: "month", y: ["issues_created", "issues_closed"] }, "issues_created, issues_closed by month"],
  ])("%s", (_name, block, title) => {
    expect(chartTitle(spec(block))).toBe(title);
  });
});
