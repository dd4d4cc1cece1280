import { describe, expect, it } from "vitest";
import { RowList } from "../run/rowList";
import { cellView, jsonContainerOf } from "./cellView";
import { csvField, jsonCellValue, resultFileName, toCsv, toJsonExport, toMarkdownTable, uniqueKeys } from "./exports";
import { parseJsonText, writeJson } from "./jsonText";

describe("CSV", () => {
  it("quotes names and cells with commas and quotes; null is an empty field; CRLF after each line", () => {
    expect(toCsv(["a,b", "c"], [['x"y', null]])).toBe('"a,b",c\r\n"x""y",\r\n');
  });

  it.each([
    [" lead", " lead"],
    ["a;b\tc", "a;b\tc"],
    ["line\nbreak", '"line\nbreak"'],
    ["cr\r", '"cr\r"'],
    ["", ""],
    [null, ""],
    ["=1+1", "=1+1"],
  ])("csvField(%j) = %j", (cell, field) => expect(csvField(cell)).toBe(field));

  it("reads rows from a RowList", () => {
    expect(toCsv(["n"], RowList.from([["1"], ["2"]]))).toBe("n\r\n1\r\n2\r\n");
  });
});

describe("JSON export", () => {
  it("embeds JSON cells, keeps other cells as strings, and suffixes repeated names", () => {
    expect(toJsonExport(["id", "id"], [["1", "[1,2]"]])).toBe(
      '[\n  {\n    "id": "1",\n    "id_2": [\n      1,\n      2\n    ]\n  }\n]\n',
    );
  });

  it("gives [] and a line feed for no rows", () => {
    expect(toJsonExport(["a"], [])).toBe("[]\n");
  });

  it.each([
    [["id", "id", "name", "id"], ["id", "id_2", "name", "id_3"]],
    [["id", "id", "id_2"], ["id", "id_3", "id_2"]],
    [["id_2", "id", "id"], ["id_2", "id", "id_3"]],
    [["a", "a", "a_2", "a_3", "a"], ["a", "a_4", "a_2", "a_3", "a_5"]],
    [["__proto__", "x"], ["__proto__", "x"]],
  ])("never gives two columns one key: %j", (columns, keys) => {
    expect(uniqueKeys(columns)).toEqual(keys);
    expect(new Set(uniqueKeys(columns)).size).toBe(columns.length);
  });

  it("keeps every column's value, including one named __proto__", () => {
    const parsed = JSON.parse(toJsonExport(["__proto__", "a", "a"], [["p", "1", "2"]]));
    expect(Object.keys(parsed[0])).toEqual(["__proto__", "a", "a_2"]);
  });

  it.each([
    ['{"big": 12345678901234567890}', '{\n  "big": 12345678901234567890\n}'],
    ["[1.50, 1e2, -0]", "[\n  1.50,\n  1e2,\n  -0\n]"],
    [' {"s":"é\\u00e9\\n"} ', '{\n  "s": "éé\\n"\n}'],
  ])("never changes a number's digits: %s", (cell, written) => {
    expect(writeJson(jsonCellValue(cell))).toBe(written);
  });

  it("writes a cell that is not a JSON object or array as a string", () => {
    for (const cell of ["12", "true", '"x"', "[oops]", "[1,2", "{} {}"]) expect(writeJson(jsonCellValue(cell))).toBe(JSON.stringify(cell));
    expect(writeJson(jsonCellValue(null))).toBe("null");
    expect(writeJson(jsonCellValue(undefined))).toBe("null");
  });

  it("reads only well-formed JSON", () => {
    for (const bad of ["[01]", "[1,]", '{"a" 1}', "[\"\t\"]", "[1.]", "{'a':1}", "[NaN]", "[1] x"]) {
      expect(parseJsonText(bad), bad).toBeNull();
    }
    expect(parseJsonText("[".repeat(10000) + "]".repeat(10000))).toBeNull();
  });
});

describe("Markdown table", () => {
  it("escapes bars and backslashes, flattens line breaks, leaves null cells empty", () => {
    expect(toMarkdownTable(["a", "b|c"], [["x|y\r\nz\\", null], ["only"]])).toBe(
      "| a | b\\|c |\n| --- | --- |\n| x\\|y z\\\\ |  |\n| only |  |\n",
    );
  });

  it("has a header and separator for no rows", () => {
    expect(toMarkdownTable(["a"], [])).toBe("| a |\n| --- |\n");
  });
});

describe("cell viewer", () => {
  it.each([
    [null, { kind: "null" }],
    ["[1,2", { kind: "text", text: "[1,2" }],
    ["[oops]", { kind: "text", text: "[oops]" }],
    ["42", { kind: "text", text: "42" }],
    [' {"a": [1, 20000000000000000001]} ', { kind: "json", text: ' {"a": [1, 20000000000000000001]} ', pretty: '{\n  "a": [\n    1,\n    20000000000000000001\n  ]\n}' }],
    ["[]", { kind: "json", text: "[]", pretty: "[]" }],
  ])("%j", (cell, view) => expect(cellView(cell)).toEqual(view));

  it("reads a JSON cell holding a string of ten million characters, for the JSON export", () => {
    const long = "x\\\\".repeat(5_000_000);
    const node = jsonContainerOf(`{"a": "${long}"}`);
    expect(JSON.parse(writeJson(node!))).toEqual({ a: "x\\".repeat(5_000_000) });
  });
});

describe("export file names", () => {
  it("uses local date and time with leading zeros", () => {
    expect(resultFileName("csv", new Date(2025, 0, 31, 9, 5, 2))).toBe("vorlane-result-20250131-090502.csv");
  });
});
