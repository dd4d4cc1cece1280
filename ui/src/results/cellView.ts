import { formatCount, looksLikeJson } from "./format";
import { parseJsonText, writeJson, type JsonNode } from "./jsonText";

export type CellView =
  | { kind: "null" }
  | { kind: "json"; text: string; pretty: string }
  | { kind: "text"; text: string };

// A cell can hold megabytes. Parsing and laying out such a value again, or putting all of it in the
// page, would hold the page for minutes; the viewer shows a first part and copies the whole.

/** JSON longer than this is shown as it came, not parsed and laid out again. */
export const PRETTY_JSON_MAX_CHARS = 1_000_000;
/** The most of a value the viewer puts in the page. */
export const VIEWER_SHOWN_CHARS = 100_000;

/** Returns the parsed object or array that a cell holds, or null when it holds none. */
export function jsonContainerOf(cell: string): JsonNode | null {
  const trimmed = cell.trim();
  if (!looksLikeJson(trimmed)) return null;
  const node = parseJsonText(trimmed);
  return node && (node.type === "object" || node.type === "array") ? node : null;
}

/** Returns how the cell viewer shows a value: NULL, pretty-printed JSON (under the size bound), or text. */
export function cellView(cell: string | null): CellView {
  if (cell === null) return { kind: "null" };
  const node = cell.length <= PRETTY_JSON_MAX_CHARS ? jsonContainerOf(cell) : null;
  return node ? { kind: "json", text: cell, pretty: writeJson(node) } : { kind: "text", text: cell };
}

export interface ViewerContent {
  /** What Copy value copies: the whole value, pretty-printed when it is JSON. */
  whole: string;
  /** What the page shows: all of it, or its first part. */
  shown: string;
  /** Said above a value shown only in part, else null. */
  note: string | null;
}

/** What the viewer shows and copies of a cell; null for NULL. */
export function viewerContent(view: CellView): ViewerContent | null {
  if (view.kind === "null") return null;
  const whole = view.kind === "json" ? view.pretty : view.text;
  if (whole.length <= VIEWER_SHOWN_CHARS) return { whole, shown: whole, note: null };
  // Never end the part inside a surrogate pair.
  const end = isHighSurrogate(whole.charCodeAt(VIEWER_SHOWN_CHARS - 1)) ? VIEWER_SHOWN_CHARS - 1 : VIEWER_SHOWN_CHARS;
  const unlaid = view.kind === "text" && looksLikeJson(view.text.trim()) && view.text.length > PRETTY_JSON_MAX_CHARS;
  const note =
    (unlaid ? "JSON this long is shown as it came. " : "") +
    `Showing the first ${formatCount(end, "character", "characters")} of ${formatCount(whole.length, "", "").trim()}. ` +
    "Copy value copies all of it.";
  return { whole, shown: whole.slice(0, end), note };
}

/** The text Copy value (and Ctrl+C on a selected grid cell) copies; null for NULL. */
export function cellCopyText(cell: string | null): string | null {
  return viewerContent(cellView(cell))?.whole ?? null;
}

const isHighSurrogate = (code: number) => code >= 0xd800 && code <= 0xdbff;
