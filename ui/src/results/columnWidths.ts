import type { RowSeq } from "../run/rowList";

export const GRID = {
  rowHeight: 24,
  headerHeight: 26,
  rowNumberWidth: 52,
  scrollbarRoom: 14,
  sampleRows: 50,
  pxPerChar: 7.3,
  nullChars: 4,
  maxCharsPerCell: 44,
  minComputedWidth: 72,
  maxComputedWidth: 360,
  minResizedWidth: 48,
  maxResizedWidth: 1600,
  overscan: 12,
  assumedContainerWidth: 720,
} as const;

/** Returns a column's starting width in px from its name and the first 50 rows. */
export function computedColumnWidth(name: string, index: number, rows: RowSeq): number {
  let chars = name.length + 1;
  const sample = Math.min(rows.length, GRID.sampleRows);
  for (let i = 0; i < sample; i++) {
    const cell = rows.at(i)?.[index];
    chars = Math.max(chars, cell === null || cell === undefined ? GRID.nullChars : Math.min(cell.length, GRID.maxCharsPerCell));
  }
  const width = chars * GRID.pxPerChar + 22;
  return Math.round(Math.min(GRID.maxComputedWidth, Math.max(GRID.minComputedWidth, width)));
}

/** Returns the drawn column widths and the grid's inner width; `fill` stretches narrow columns. */
export function displayedWidths(
  sizes: readonly number[],
  containerWidth: number,
  fill: boolean,
): { widths: number[]; innerWidth: number } {
  const total = sizes.reduce((sum, size) => sum + size, 0);
  const available = containerWidth - GRID.rowNumberWidth - GRID.scrollbarRoom;
  const scale = fill && total > 0 && total < available ? available / total : 1;
  const widths = sizes.map((size) => Math.floor(size * scale));
  return { widths, innerWidth: GRID.rowNumberWidth + widths.reduce((sum, w) => sum + w, 0) };
}
