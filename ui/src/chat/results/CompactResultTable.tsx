import type { Cell } from "../../backend/types";
import { ResultGrid } from "../../results/ResultGrid";
import type { SortState } from "../../results/sorting";

export interface CompactResultTableProps {
  columns: readonly string[];
  rows: readonly (readonly Cell[])[];
  sort: SortState | null;
  onSort: (column: number) => void;
  visibleRows?: number;
}

/** Returns the table's height: the header, up to `visibleRows` rows (at least one) and scroll-bar room. */
export const compactTableHeight = (rows: number, visibleRows: number) => 26 + 24 * Math.max(1, Math.min(rows, visibleRows)) + 14;

/** A result grid sized to a few rows, filling its width. */
export function CompactResultTable({ columns, rows, sort, onSort, visibleRows = 10 }: CompactResultTableProps) {
  return (
    <div style={{ height: compactTableHeight(rows.length, visibleRows) }}>
      <ResultGrid columns={columns} rows={rows} sort={sort} onSort={onSort} fill />
    </div>
  );
}
