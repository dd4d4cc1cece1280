import type { Row, RowSeq } from "../run/rowList";

export type SortDirection = "asc" | "desc";

export interface SortState {
  column: number;
  direction: SortDirection;
}

export type SortKey = { rank: 0; number: number } | { rank: 1; text: string } | { rank: 2 };

/** Returns the sort after a click on column `column`: ascending, descending, then none. */
export function nextSort(current: SortState | null | undefined, column: number): SortState | null {
  if (current && current.column === column) return current.direction === "asc" ? { column, direction: "desc" } : null;
  return { column, direction: "asc" };
}

const NUMERIC = /^[+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$/;

/** Returns the cell's finite value when it is a plain decimal number, else null. */
export function parseNumericCell(cell: string | null | undefined): number | null {
  if (cell === null || cell === undefined) return null;
  const trimmed = cell.trim();
  if (!NUMERIC.test(trimmed)) return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}

/** Returns the cell's sort key: numbers first, then texts, then empty cells. */
export function sortKey(cell: string | null | undefined): SortKey {
  if (cell === null || cell === undefined || cell.trim() === "") return { rank: 2 };
  const number = parseNumericCell(cell);
  return number !== null ? { rank: 0, number } : { rank: 1, text: cell };
}

export const cellCollator = new Intl.Collator("en", { numeric: true, sensitivity: "base" });

/** Returns a negative, zero or positive number ordering two sort keys. */
export function compareSortKeys(a: SortKey, b: SortKey): number {
  if (a.rank !== b.rank) return a.rank - b.rank;
  if (a.rank === 0 && b.rank === 0) return a.number - b.number;
  if (a.rank === 1 && b.rank === 1) return cellCollator.compare(a.text, b.text);
  return 0;
}

/** Returns the rows in sorted order (the same list when there is no sort); empty cells always last. */
export function sortRows<T extends RowSeq>(rows: T, sort: SortState | null | undefined): T | Row[] {
  if (!sort) return rows;
  const d = sort.direction === "desc" ? -1 : 1;
  const keyed: { row: Row; position: number; key: SortKey }[] = [];
  for (let position = 0; position < rows.length; position++) {
    const row = rows.at(position)!;
    keyed.push({ row, position, key: sortKey(row[sort.column]) });
  }
  keyed.sort((a, b) => {
    if (a.key.rank === 2 || b.key.rank === 2) return a.key.rank - b.key.rank || a.position - b.position;
    return d * compareSortKeys(a.key, b.key) || a.position - b.position;
  });
  return keyed.map((entry) => entry.row);
}
