import { RowList, type Row, type RowSeq } from "../run/rowList";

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

interface Keyed {
  row: Row;
  position: number;
  key: SortKey;
}

function comparator(sort: SortState) {
  const d = sort.direction === "desc" ? -1 : 1;
  return (a: Keyed, b: Keyed) => {
    if (a.key.rank === 2 || b.key.rank === 2) return a.key.rank - b.key.rank || a.position - b.position;
    return d * compareSortKeys(a.key, b.key) || a.position - b.position;
  };
}

function keyed(rows: RowSeq, column: number, from: number): Keyed[] {
  const entries: Keyed[] = [];
  for (let position = from; position < rows.length; position++) {
    const row = rows.at(position)!;
    entries.push({ row, position, key: sortKey(row[column]) });
  }
  return entries;
}

/** Returns the rows in sorted order (the same list when there is no sort); empty cells always last. */
export function sortRows<T extends RowSeq>(rows: T, sort: SortState | null | undefined): T | Row[] {
  if (!sort) return rows;
  return keyed(rows, sort.column, 0)
    .sort(comparator(sort))
    .map((entry) => entry.row);
}

/** A sorted result that the next batch of the same rows can be merged into. */
export interface SortedRows {
  source: RowSeq;
  sort: SortState | null;
  entries: Keyed[];
  rows: RowSeq;
}

/**
 * Returns `rows` sorted as `sortRows` sorts them. When `previous` sorted an earlier
 * state of the same growing list the same way, only the new rows are sorted and
 * merged in, so sorting a result while it streams costs little per batch.
 */
export function sortRowsIncrementally(previous: SortedRows | null, rows: RowSeq, sort: SortState | null): SortedRows {
  if (!sort) return { source: rows, sort, entries: [], rows };
  const compare = comparator(sort);
  const grows =
    previous !== null &&
    previous.sort !== null &&
    previous.sort.column === sort.column &&
    previous.sort.direction === sort.direction &&
    rows instanceof RowList &&
    previous.source instanceof RowList &&
    rows.continues(previous.source);
  if (!grows) {
    const entries = keyed(rows, sort.column, 0).sort(compare);
    return { source: rows, sort, entries, rows: entries.map((entry) => entry.row) };
  }
  const added = keyed(rows, sort.column, previous.source.length).sort(compare);
  const old = previous.entries;
  const entries: Keyed[] = new Array(old.length + added.length);
  let i = 0;
  let j = 0;
  let k = 0;
  while (i < old.length && j < added.length) entries[k++] = compare(old[i], added[j]) <= 0 ? old[i++] : added[j++];
  while (i < old.length) entries[k++] = old[i++];
  while (j < added.length) entries[k++] = added[j++];
  return { source: rows, sort, entries, rows: entries.map((entry) => entry.row) };
}
