import { getCoreRowModel, useReactTable, type ColumnDef, type ColumnSizingState, type Header } from "@tanstack/react-table";
import { memo, useCallback, useMemo, useState, type KeyboardEvent, type MouseEvent, type TouchEvent } from "react";
import { isCopyKey, isMacUserAgent } from "../menu/shortcuts";
import type { Row, RowSeq } from "../run/rowList";
import { SortAscendingIcon, SortDescendingIcon } from "../theme/icons";
import { computedColumnWidth, displayedWidths, GRID } from "./columnWidths";
import { cellPreview, looksLikeJson } from "./format";
import { rowLayer, visibleRows } from "./rowScroll";
import type { SortState } from "./sorting";
import { useElementWidth } from "./useElementWidth";
import { useRowScroll } from "./useRowScroll";

export interface CellSelection {
  row: number;
  column: number;
}

export interface ResultGridProps {
  columns: readonly string[];
  rows: RowSeq;
  selected?: CellSelection | null;
  onSelect?: (cell: CellSelection) => void;
  onOpen?: (cell: CellSelection) => void;
  /** Called with the selected cell on Ctrl+C (Cmd+C) while no text is selected in the grid (optional). */
  onCopy?: (cell: CellSelection) => void;
  sort?: SortState | null;
  onSort?: (column: number) => void;
  fill?: boolean;
}

// The table only sizes and resizes columns; rows are read straight from `rows` for the
// rows on screen, so a million rows never become a million table row objects.
const NO_DATA: Row[] = [];
const EMPTY_ROW: Row = [];

/** A virtualised result grid: only the rows on screen, plus 12 either side, are in the page; any number of rows can be reached. */
export function ResultGrid({ columns, rows, selected, onSelect, onOpen, onCopy, sort, onSort, fill = false }: ResultGridProps) {
  const [widthRef, containerWidth] = useElementWidth<HTMLDivElement>();
  const [sizing, setSizing] = useState<ColumnSizingState>({});
  const [resizeStarted, setResizeStarted] = useState(false);

  const definitions = useMemo<ColumnDef<Row>[]>(
    () =>
      columns.map((name, index) => ({
        id: `c${index}`,
        header: name,
        accessorFn: (row: Row) => row[index] ?? null,
        size: computedColumnWidth(name, index, rows),
      })),
    [columns, rows],
  );

  const table = useReactTable<Row>({
    data: NO_DATA,
    columns: definitions,
    getCoreRowModel: getCoreRowModel(),
    columnResizeMode: "onChange",
    defaultColumn: { minSize: GRID.minResizedWidth, maxSize: GRID.maxResizedWidth },
    state: { columnSizing: sizing },
    onColumnSizingChange: setSizing,
  });

  const headers = table.getHeaderGroups()[0]?.headers ?? [];
  const sizesKey = headers.map((header) => header.getSize()).join(",");
  const stretch = fill && !resizeStarted;
  // Kept by value so rows that did not change are not drawn again.
  const { widths, innerWidth } = useMemo(
    () => displayedWidths(sizesKey === "" ? [] : sizesKey.split(",").map(Number), containerWidth, stretch),
    [sizesKey, containerWidth, stretch],
  );

  const scroll = useRowScroll(rows.length);
  // Kept from render to render: a new ref each render would detach and measure the grid again
  // after every delivery of rows.
  const attachScroll = scroll.ref;
  const gridRef = useCallback(
    (element: HTMLDivElement | null) => {
      attachScroll(element);
      widthRef(element);
    },
    [attachScroll, widthRef],
  );
  const { first, last } = visibleRows(scroll.offset, scroll.geometry.viewHeight, rows.length);
  const layer = rowLayer(first, scroll.offset, scroll.scrollTop);
  const positions = Array.from({ length: last - first }, (_, i) => first + i);

  return (
    <div
      ref={gridRef}
      role="grid"
      aria-rowcount={rows.length + 1}
      tabIndex={0}
      onKeyDown={(event) => {
        copySelectedCell(event, selected, onCopy);
        scroll.onKeyDown(event);
      }}
      className="h-full w-full overflow-auto bg-surface [overflow-anchor:none]"
    >
      <div style={{ width: innerWidth, minWidth: "100%" }}>
        <div role="row" className="sticky top-0 z-10 flex border-b border-line bg-surface-alt font-semibold" style={{ height: GRID.headerHeight }}>
          <div role="columnheader" aria-label="Row number" className="shrink-0" style={{ width: GRID.rowNumberWidth }} />
          {headers.map((header, index) => (
            <HeaderCell
              key={header.id}
              header={header}
              name={columns[index]}
              index={index}
              width={widths[index]}
              sort={sort && sort.column === index ? sort.direction : null}
              onSort={onSort}
              onResizeStart={() => setResizeStarted(true)}
            />
          ))}
        </div>
        {/* Rows are drawn near the view, never at their full offset (see rowScroll.ts). */}
        <div data-grid-body className="relative overflow-hidden" style={{ height: scroll.geometry.bodyHeight }}>
          <div className="absolute top-0 left-0 w-full" style={{ transform: `translateY(${layer.top}px)` }}>
            {positions.map((position) => (
              <GridRow
                key={position}
                position={position}
                start={(position - layer.anchor) * GRID.rowHeight}
                row={rows.at(position) ?? EMPTY_ROW}
                widths={widths}
                selectedColumn={selected && selected.row === position ? selected.column : null}
                onSelect={onSelect}
                onOpen={onOpen}
              />
            ))}
          </div>
        </div>
      </div>
    </div>
  );
}

// The page's own copy would take the text selection, which a click on a cell leaves empty.
function copySelectedCell(event: KeyboardEvent<HTMLElement>, selected?: CellSelection | null, onCopy?: (cell: CellSelection) => void) {
  if (!selected || !onCopy || !isCopyKey(event, isMacUserAgent(navigator.userAgent))) return;
  const text = window.getSelection();
  if (text && !text.isCollapsed && event.currentTarget.contains(text.anchorNode)) return;
  event.preventDefault();
  onCopy(selected);
}

interface HeaderCellProps {
  header: Header<Row, unknown>;
  name: string;
  index: number;
  width: number;
  sort: "asc" | "desc" | null;
  onSort?: (column: number) => void;
  onResizeStart: () => void;
}

function HeaderCell({ header, name, index, width, sort, onSort, onResizeStart }: HeaderCellProps) {
  const ariaSort = sort === "asc" ? "ascending" : sort === "desc" ? "descending" : onSort ? "none" : undefined;
  const resizing = header.column.getIsResizing();
  const startResize = (event: MouseEvent | TouchEvent) => {
    onResizeStart();
    header.getResizeHandler()(event);
  };
  return (
    <div role="columnheader" aria-sort={ariaSort} aria-label={name} title={name} className="relative flex shrink-0 items-center border-r border-line" style={{ width }}>
      {onSort ? (
        <button
          type="button"
          title={`${name}: click to sort`}
          onClick={() => onSort(index)}
          className="flex h-full w-full min-w-0 items-center gap-1 px-2 text-left font-semibold hover:bg-surface-sunken"
        >
          <span className="truncate">{name}</span>
          {sort === "asc" ? <SortAscendingIcon className="text-accent" /> : null}
          {sort === "desc" ? <SortDescendingIcon className="text-accent" /> : null}
        </button>
      ) : (
        <span className="selectable truncate px-2">{name}</span>
      )}
      <div
        role="separator"
        aria-orientation="vertical"
        aria-label={`Resize column ${name}`}
        onMouseDown={startResize}
        onTouchStart={startResize}
        onDoubleClick={() => header.column.resetSize()}
        className={`absolute top-0 right-0 h-full w-1.5 cursor-col-resize ${resizing ? "bg-accent" : "hover:bg-accent/60"}`}
      />
    </div>
  );
}

interface GridRowProps {
  position: number;
  start: number;
  row: Row;
  widths: number[];
  selectedColumn: number | null;
  onSelect?: (cell: CellSelection) => void;
  onOpen?: (cell: CellSelection) => void;
}

const GridRow = memo(function GridRow({ position, start, row, widths, selectedColumn, onSelect, onOpen }: GridRowProps) {
  return (
    <div
      role="row"
      aria-rowindex={position + 1}
      className="absolute top-0 left-0 flex w-full border-b border-line/60 hover:bg-surface-alt"
      style={{ height: GRID.rowHeight, transform: `translateY(${start}px)` }}
    >
      <div
        className="flex shrink-0 items-center justify-end overflow-hidden bg-surface-alt pr-1 text-[11px] text-ink-muted tabular-nums"
        style={{ width: GRID.rowNumberWidth }}
      >
        {position + 1}
      </div>
      {widths.map((width, column) => {
        const value = row[column] ?? null;
        const isSelected = selectedColumn === column;
        const tone = value === null ? "italic text-ink-muted" : looksLikeJson(value) ? "text-accent" : "";
        return (
          <div
            key={column}
            role="gridcell"
            aria-selected={isSelected || undefined}
            onClick={() => onSelect?.({ row: position, column })}
            onDoubleClick={() => onOpen?.({ row: position, column })}
            className={`selectable shrink-0 truncate border-r border-line/60 px-2 font-mono text-[12px] leading-6 ${tone} ${
              isSelected ? "bg-accent/15 outline outline-1 -outline-offset-1 outline-accent" : ""
            }`}
            style={{ width }}
          >
            {cellPreview(value)}
          </div>
        );
      })}
    </div>
  );
});
