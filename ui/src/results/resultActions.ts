import { copyToClipboard, toUiError, type BackendClient } from "../backend";
import type { RowSeq } from "../run/rowList";
import { resultFileName, toCsv, toJsonExport, toMarkdownTable } from "./exports";
import { formatRowCount } from "./format";

export interface StatusMessage {
  text: string;
  failed: boolean;
}

/** Saves the shown rows as CSV or JSON; returns the toolbar message, or null when the user cancelled. */
export async function exportResult(
  client: BackendClient,
  kind: "csv" | "json",
  columns: readonly string[],
  rows: RowSeq,
  now: Date = new Date(),
): Promise<StatusMessage | null> {
  try {
    const contents = kind === "csv" ? toCsv(columns, rows) : toJsonExport(columns, rows);
    const path = await client.saveTextFile(resultFileName(kind, now), kind, contents);
    return path === null ? null : { text: `Saved ${path}`, failed: false };
  } catch (failure) {
    return { text: toUiError(failure).message, failed: true };
  }
}

/** Copies the shown rows as a Markdown table; returns the toolbar message. */
export async function copyResultAsMarkdown(
  client: BackendClient,
  columns: readonly string[],
  rows: RowSeq,
): Promise<StatusMessage> {
  const copied = await copyToClipboard(client, toMarkdownTable(columns, rows));
  return copied
    ? { text: `Copied ${formatRowCount(rows.length)} as a Markdown table`, failed: false }
    : { text: "Could not copy to the clipboard.", failed: true };
}
