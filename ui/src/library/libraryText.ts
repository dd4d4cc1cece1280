import type { LibraryEntry } from "../backend/types";

// The statement of a library entry as it goes into the editor.

const PLACEHOLDER = /\{\{\s*([\p{L}_][\p{L}\p{Nd}_-]*)\s*\}\}/gu;

/** The names of the statement's {{name}} placeholders, each once, in order of first occurrence. */
export function statementPlaceholders(sql: string): string[] {
  const names: string[] = [];
  for (const match of sql.matchAll(PLACEHOLDER)) {
    if (!names.includes(match[1])) names.push(match[1]);
  }
  return names;
}

// A title or id with a line break would end the heading comment early and turn the rest into SQL.
const oneLine = (text: string) => text.replace(/[\r\n\u2028\u2029]+/g, " ");

/** The editor text for a statement of the entry: a heading comment, what to fill in, the statement. */
export function libraryEditorText(entry: LibraryEntry, sql: string): string {
  const lines = [`-- ${oneLine(entry.title)} (query library: ${oneLine(entry.id)})`];
  const names = statementPlaceholders(sql);
  if (names.length > 0) lines.push(`-- Replace each {{name}} before running: ${names.join(", ")}.`);
  lines.push(sql.trim(), "");
  return lines.join("\n");
}
