import { looksLikeJson } from "./format";
import { parseJsonText, writeJson, type JsonNode } from "./jsonText";

export type CellView =
  | { kind: "null" }
  | { kind: "json"; text: string; pretty: string }
  | { kind: "text"; text: string };

/** Returns the parsed object or array that a cell holds, or null when it holds none. */
export function jsonContainerOf(cell: string): JsonNode | null {
  const trimmed = cell.trim();
  if (!looksLikeJson(trimmed)) return null;
  const node = parseJsonText(trimmed);
  return node && (node.type === "object" || node.type === "array") ? node : null;
}

/** Returns how the cell viewer shows a value: NULL, pretty-printed JSON, or plain text. */
export function cellView(cell: string | null): CellView {
  if (cell === null) return { kind: "null" };
  const node = jsonContainerOf(cell);
  return node ? { kind: "json", text: cell, pretty: writeJson(node) } : { kind: "text", text: cell };
}
