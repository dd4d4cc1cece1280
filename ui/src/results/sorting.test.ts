import { describe, expect, it } from "vitest";
import { RowList } from "../run/rowList";
import { nextSort, parseNumericCell, sortRows, sortRowsIncrementally, type SortedRows, type SortState } from "./sorting";

const column = (cells: (string | null)[]) => cells.map((cell, i) => [cell, String(i)]);
const firsts = (rows: readonly (readonly (string | null)[])[]) => rows.map((row) => row[0]);

describe("sorting result rows", () => {
  const mixed = column(["10", "9", "abc", "", null, "-1.5e3"]);

  it.each([
    ["asc", ["-1.5e3", "9", "10", "abc", "", null]],
    ["desc", ["abc", "10", "9", "-1.5e3", "", null]],
  ] as const)("mixed types %s: numbers by value, texts by collation, empties last in arrival order", (direction, expected) => {
    expect(firsts(sortRows(mixed, { column: 0, direction }) as string[][])).toEqual(expected);
  });

  it("sorts case and accent variants as equal, keeping arrival order, and digits by value", () => {
    const rows = column(["item10", "B", "item2", "b", "Á", "a"]);
    expect(firsts(sortRows(rows, { column: 0, direction: "asc" }) as string[][])).toEqual(["Á", "a", "B", "b", "item2", "item10"]);
    expect(firsts(sortRows(rows, { column: 0, direction: "desc" }) as string[][])).toEqual(["item10", "item2", "B", "b", "Á", "a"]);
  });

  it("returns the same list without a sort, and sorts a RowList", () => {
    const rows = RowList.from(column(["2", "1"]));
    expect(sortRows(rows, null)).toBe(rows);
    expect(firsts(sortRows(rows, { column: 0, direction: "asc" }) as string[][])).toEqual(["1", "2"]);
  });

  it("treats a missing cell as empty", () => {
    expect(sortRows([["1"], [], ["0"]], { column: 0, direction: "asc" })).toEqual([["0"], ["1"], []]);
  });

  it("cycles a header ascending, descending, arrival order", () => {
    const first = nextSort(null, 2);
    const second = nextSort(first, 2);
    expect([first, second, nextSort(second, 2)]).toEqual([{ column: 2, direction: "asc" }, { column: 2, direction: "desc" }, null]);
    expect(nextSort(second, 1)).toEqual({ column: 1, direction: "asc" });
  });
});

describe("numeric cells", () => {
  it.each([
    ["+5", 5],
    ["5.", 5],
    [".5", 0.5],
    ["-1.5e3", -1500],
    [" 42 ", 42],
    ["1E+2", 100],
    ["1,000", null],
    ["0x1F", null],
    ["NaN", null],
    ["Infinity", null],
    ["12 kg", null],
    ["1e400", null],
    ["١٢", null],
    ["", null],
    [null, null],
  ])("%j → %j", (cell, value) => expect(parseNumericCell(cell)).toBe(value));
});

describe("sorting a result while it streams", () => {
  const cells = ["10", "b", null, "9", "", "B", "-1", "a10", "a2", " ", "1e2", "x"];
  const batch = (from: number, n: number) => Array.from({ length: n }, (_, i) => [cells[(from + i) * 7 % cells.length], String(from + i)]);

  it.each<SortState>([
    { column: 0, direction: "asc" },
    { column: 0, direction: "desc" },
  ])("merging each batch gives the same order as sorting everything: %j", (sort) => {
    let rows = RowList.empty;
    let sorted: SortedRows | null = null;
    for (let b = 0; b < 6; b++) {
      rows = rows.append(batch(b * 5, 5));
      sorted = sortRowsIncrementally(sorted, rows, sort);
      const whole = sortRows(rows.toArray(), sort) as string[][];
      expect(Array.from({ length: sorted.rows.length }, (_, i) => sorted!.rows.at(i))).toEqual(whole);
    }
  });

  it("sorts afresh when the sort or the list changes", () => {
    const rows = RowList.from(batch(0, 8));
    const asc = sortRowsIncrementally(null, rows, { column: 0, direction: "asc" });
    const desc = sortRowsIncrementally(asc, rows.append(batch(8, 3)), { column: 0, direction: "desc" });
    expect(desc.rows).toEqual(sortRows(rows.append(batch(8, 3)).toArray(), { column: 0, direction: "desc" }));
    const other = RowList.from(batch(20, 4));
    expect(sortRowsIncrementally(asc, other, asc.sort).rows).toEqual(sortRows(other.toArray(), asc.sort));
    expect(sortRowsIncrementally(asc, rows, null).rows).toBe(rows);
  });
});
