import type { ActivityRow } from "./activityRows";

// The activity list's times as shown and its JSON Lines export.

const two = (n: number) => String(n).padStart(2, "0");
const clock = (d: Date) => `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;

/** "14:03:09" for a time of today, "2024-03-05 14:03:09" otherwise, in local time; empty for 0. */
export function formatActivityTime(time: number, now: Date = new Date()): string {
  if (time === 0) return "";
  const d = new Date(time);
  const today = d.getFullYear() === now.getFullYear() && d.getMonth() === now.getMonth() && d.getDate() === now.getDate();
  return today ? clock(d) : `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${clock(d)}`;
}

/** "vorlane-activity-20240305-140309.jsonl" from the local date and time. */
export function activityExportName(now: Date): string {
  const date = `${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}`;
  const time = `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}`;
  return `vorlane-activity-${date}-${time}.jsonl`;
}

/** One compact JSON object per row, in the listed order, each followed by a line feed. */
export function activityJsonl(rows: readonly ActivityRow[]): string {
  return rows
    .map((row) =>
      JSON.stringify({
        time: row.time === 0 ? null : new Date(row.time).toISOString(),
        actor: row.channel,
        mode: row.mode === "" ? null : row.mode,
        statement: row.sql,
        tool: row.tool,
        durationMs: row.durationMs,
        rows: row.rowCount,
        outcome: row.kind,
        decision: row.decision,
        error: row.error,
      }) + "\n",
    )
    .join("");
}
