// Small texts shared by the grid, the results panel and the chat's tables.

const PREVIEW_CHARS = 300;

/** Returns the grid's one-line text for a cell: "NULL", or its first 300 characters with white space collapsed. */
export function cellPreview(cell: string | null): string {
  if (cell === null) return "NULL";
  return cell.slice(0, PREVIEW_CHARS).replace(/\s+/g, " ");
}

/** Returns whether the text starts and ends like a JSON object or array. */
export function looksLikeJson(text: string | null): boolean {
  if (text === null || text.length < 2) return false;
  const first = text[0];
  const last = text[text.length - 1];
  return (first === "{" && last === "}") || (first === "[" && last === "]");
}

/** Returns an elapsed time for people: "999 ms", "1.50 s", "12.3 s", "2 min 0 s". */
export function formatElapsed(ms: number): string {
  if (ms < 1000) return `${ms} ms`;
  if (ms < 60000) return `${(ms / 1000).toFixed(ms < 10000 ? 2 : 1)} s`;
  let minutes = Math.floor(ms / 60000);
  let seconds = Math.round((ms - minutes * 60000) / 1000);
  if (seconds === 60) {
    minutes += 1;
    seconds = 0;
  }
  return `${minutes} min ${seconds} s`;
}

/** Returns a count with digit groups: "0 rows", "1 row", "1,234 rows". */
export function formatCount(n: number, singular: string, plural: string): string {
  const digits = String(Math.trunc(Math.abs(n))).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
  return `${n < 0 ? "-" : ""}${digits} ${n === 1 ? singular : plural}`;
}

/** Returns the number of rows as shown to the user. */
export function formatRowCount(n: number): string {
  return formatCount(n, "row", "rows");
}
