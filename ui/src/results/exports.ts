import type { RowSeq } from "../run/rowList";
import { jsonContainerOf } from "./cellView";
import { writeJson, type JsonNode } from "./jsonText";

/** Returns one CSV field: quoted only when it holds a quote, comma, CR or LF. */
export function csvField(cell: string | null | undefined): string {
  if (cell === null || cell === undefined) return "";
  return /[",\r\n]/.test(cell) ? `"${cell.replace(/"/g, '""')}"` : cell;
}

/** Returns the CSV text: header then rows, CRLF after every line. */
export function toCsv(columns: readonly string[], rows: RowSeq): string {
  const lines = [columns.map(csvField).join(",")];
  for (let i = 0; i < rows.length; i++) lines.push(rows.at(i)!.map(csvField).join(","));
  return lines.map((line) => line + "\r\n").join("");
}

/**
 * Returns one distinct key per column: a repeated name gets "_2", "_3", ... and a
 * suffix that another column already uses as its name is skipped, so no two
 * columns ever share a key (id, id, id_2 gives id, id_3, id_2).
 */
export function uniqueKeys(columns: readonly string[]): string[] {
  const taken = new Set(columns);
  const seen = new Map<string, number>();
  const firstSeen = new Set<string>();
  return columns.map((name) => {
    const count = (seen.get(name) ?? 0) + 1;
    seen.set(name, count);
    if (!firstSeen.has(name)) {
      firstSeen.add(name);
      return name;
    }
    let n = count;
    while (taken.has(`${name}_${n}`)) n++;
    const key = `${name}_${n}`;
    taken.add(key);
    seen.set(name, n);
    return key;
  });
}

/** Returns the JSON value of a cell: null, an embedded object or array, or the text as a string. */
export function jsonCellValue(cell: string | null | undefined): JsonNode {
  if (cell === null || cell === undefined) return { type: "literal", raw: "null" };
  return jsonContainerOf(cell) ?? { type: "string", value: cell };
}

/** Returns the rows as a JSON array of objects keyed by column, two-space indented, with a final line feed. */
export function toJsonExport(columns: readonly string[], rows: RowSeq): string {
  const keys = uniqueKeys(columns);
  const items: JsonNode[] = [];
  for (let i = 0; i < rows.length; i++) {
    const row = rows.at(i)!;
    items.push({ type: "object", members: keys.map((key, c) => [key, jsonCellValue(row[c])]) });
  }
  return writeJson({ type: "array", items }) + "\n";
}

/** Returns a Markdown table cell: backslashes doubled, bars escaped, line breaks as spaces. */
export function markdownCell(cell: string | null | undefined): string {
  if (cell === null || cell === undefined) return "";
  return cell.replace(/\\/g, "\\\\").replace(/\|/g, "\\|").replace(/\r\n|\n|\r/g, " ");
}

/** Returns the rows as a Markdown table with a final line feed. */
export function toMarkdownTable(columns: readonly string[], rows: RowSeq): string {
  const line = (cells: string[]) => `| ${cells.join(" | ")} |`;
  const lines = [line(columns.map(markdownCell)), line(columns.map(() => "---"))];
  for (let i = 0; i < rows.length; i++) {
    const row = rows.at(i)!;
    lines.push(line(columns.map((_, c) => markdownCell(row[c]))));
  }
  return lines.join("\n") + "\n";
}

const two = (n: number) => String(n).padStart(2, "0");

/** Returns "vorlane-result-YYYYMMDD-HHMMSS.{extension}" in local time. */
export function resultFileName(extension: string, when: Date): string {
  const date = `${when.getFullYear()}${two(when.getMonth() + 1)}${two(when.getDate())}`;
  const time = `${two(when.getHours())}${two(when.getMinutes())}${two(when.getSeconds())}`;
  return `vorlane-result-${date}-${time}.${extension}`;
}
