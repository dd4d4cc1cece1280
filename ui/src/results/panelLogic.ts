import type { RunState, StatementResult } from "../run/runState";
import { formatElapsed, formatRowCount } from "./format";

/** Returns whether the statement returned a result set (a non-empty column list). */
export function hasResultSet(statement: StatementResult): boolean {
  return statement.columns !== null && statement.columns.length > 0;
}

/** Returns the last statement with a result set, else the last statement, else null. */
export function defaultStatement(run: RunState): StatementResult | null {
  for (let i = run.statements.length - 1; i >= 0; i--) if (hasResultSet(run.statements[i])) return run.statements[i];
  return run.statements.at(-1) ?? null;
}

/** Returns the statement the panel shows: the chosen one when the run holds it, else the default. */
export function shownStatement(run: RunState, chosen: number | null): StatementResult | null {
  const picked = chosen === null ? undefined : run.statements.find((s) => s.index === chosen);
  return picked ?? defaultStatement(run);
}

/** True for a finished statement that returned no rows but did send notices. */
export function noRowsWithNotices(statement: StatementResult): boolean {
  return statement.status === "done" && statement.rows.length === 0 && statement.notices.length > 0;
}

/** Returns the number shown on the Messages tab: the host error, statement errors and notices. */
export function countMessages(run: RunState): number {
  let count = run.hostError ? 1 : 0;
  for (const statement of run.statements) count += (statement.error ? 1 : 0) + statement.notices.length;
  return count;
}

function rowsOf(statement: StatementResult): number {
  return statement.rowCount ?? statement.rows.length;
}

/** Returns a statement's status line in the Messages list. */
export function statementStatusText(statement: StatementResult): string {
  const suffix = statement.elapsedMs !== null ? ` in ${formatElapsed(statement.elapsedMs)}` : "";
  switch (statement.status) {
    case "running":
      return "Running";
    case "done":
      return (statement.columns === null ? "Done" : formatRowCount(rowsOf(statement))) + suffix;
    case "failed":
      return "Failed" + suffix;
    case "abandoned":
      return "Stopped waiting";
  }
}

/** Returns the toolbar's summary of a finished shown statement, e.g. "1,204 rows, 2.31 s". */
export function finishedStatusText(statement: StatementResult): string {
  const parts: string[] = [];
  if (statement.columns !== null) parts.push(formatRowCount(rowsOf(statement)));
  if (statement.elapsedMs !== null) parts.push(formatElapsed(statement.elapsedMs));
  return parts.join(", ");
}

/** Returns "Statement n of m, " while a multi-statement run is going, else the empty text. */
export function progressText(run: RunState): string {
  const last = run.statements.at(-1);
  return run.total > 1 && last ? `Statement ${last.index + 1} of ${run.total}, ` : "";
}

/** Returns the result-set list's options: one per statement with a result set. */
export function resultSetOptions(run: RunState): { index: number; label: string }[] {
  return run.statements.filter(hasResultSet).map((s) => ({
    index: s.index,
    label: `${s.index + 1}: ${s.sql.replace(/\s+/g, " ").slice(0, 60)}`,
  }));
}

export const COLLAPSED_LINES = 8;
export const COLLAPSED_CHARS = 1200;

/** Returns how a notice or engine output block shows collapsed: the cut text and the line count, or null when short. */
export function collapsedText(text: string): { text: string; lines: number } | null {
  const lines = text.split("\n");
  if (lines.length <= COLLAPSED_LINES && text.length <= COLLAPSED_CHARS) return null;
  return { text: `${lines.slice(0, COLLAPSED_LINES).join("\n").slice(0, COLLAPSED_CHARS)}\n...`, lines: lines.length };
}

/** Returns the one-line excerpt shown in the no-rows banner: the first notice's detail (or message), first line, 200 characters. */
export function noRowsExcerpt(statement: StatementResult): string {
  const notice = statement.notices[0];
  if (!notice) return "";
  return (notice.detail ?? notice.message).split("\n")[0].slice(0, 200);
}

/** Returns the notice label: severity and code joined by one space, trimmed. */
export function noticeLabel(severity: string | null, code: string | null): string {
  return `${severity ?? ""} ${code ?? ""}`.trim();
}

/** Returns the error's detail line (severity and code), or the empty text when it has none to show. */
export function errorCodeLine(severity: string | null, code: string | null): string {
  const show = (code !== null && code !== "") || (code === null && severity !== null && severity !== "");
  if (!show) return "";
  return [severity, code].filter((part) => part !== null && part !== "").join(" ");
}
