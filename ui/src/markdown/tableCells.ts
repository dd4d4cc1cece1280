// Table lines of the answer dialect: splitting a line into cells and recognising the delimiter row.

function withoutOuterBars(line: string): string {
  let text = line.trim();
  if (text.startsWith("|")) text = text.slice(1);
  if (text.endsWith("|")) text = text.slice(0, -1);
  return text;
}

/** Returns the cells of a table line: outer bars dropped, split at bars outside code spans, `\|` kept as a bar. */
export function tableCells(line: string): string[] {
  const text = withoutOuterBars(line);
  const cells: string[] = [];
  let cell = "";
  let inCode = false;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (ch === "\\" && text[i + 1] === "|") {
      cell += "|";
      i += 1;
    } else if (ch === "|" && !inCode) {
      cells.push(cell.trim());
      cell = "";
    } else {
      if (ch === "`") inCode = !inCode;
      cell += ch;
    }
  }
  cells.push(cell.trim());
  return cells;
}

const DELIMITER_CELL = /^:?-+:?$/;

/** Returns the number of cells of a delimiter row such as `| --- | :-: |`, or 0 when the line is none. */
export function delimiterCellCount(line: string): number {
  const cells = withoutOuterBars(line).split("|");
  return cells.every((cell) => DELIMITER_CELL.test(cell.trim())) ? cells.length : 0;
}

/** Returns the cells cut or padded with empty cells to `count`. */
export function fitCells(cells: string[], count: number): string[] {
  if (cells.length >= count) return cells.slice(0, count);
  return [...cells, ...Array<string>(count - cells.length).fill("")];
}
