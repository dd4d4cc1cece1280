// Small texts of the chat's result cards and tool rows.

const grouped = (n: number) => n.toLocaleString("en-US");

/** Returns the card's row count: "first 5,000 of 12,345 rows", "1 row", "0 rows". */
export function rowCountText(shown: number, total?: number | null): string {
  if (total !== undefined && total !== null && total > shown) return `first ${grouped(shown)} of ${grouped(total)} rows`;
  return `${grouped(shown)} ${shown === 1 ? "row" : "rows"}`;
}

/** Returns one line for an item: its statement or the fallback, white space collapsed, cut at `limit`. */
export function statementSummary(item: { sql?: string | null }, fallback: string, limit = 140): string {
  const text = (item.sql ?? fallback).replace(/\s+/g, " ").trim();
  return text.length > limit ? `${text.slice(0, limit - 3).trimEnd()}...` : text;
}
