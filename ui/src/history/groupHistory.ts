import type { HistoryEntry } from "../backend";

export interface HistoryLine {
  sql: string;
  timestampMs: number;
  outcome: string;
}

/** Returns one line per distinct trimmed statement, newest first, keeping those that contain `search`. */
export function groupHistory(entries: readonly HistoryEntry[], search: string): HistoryLine[] {
  const lines = new Map<string, HistoryLine & { first: number }>();
  entries.forEach((entry, position) => {
    const sql = entry.sql.trim();
    if (sql === "") return;
    const line = lines.get(sql);
    if (!line) lines.set(sql, { sql, timestampMs: entry.timestampMs, outcome: entry.outcome, first: position });
    else if (entry.timestampMs >= line.timestampMs) {
      line.timestampMs = entry.timestampMs;
      line.outcome = entry.outcome;
    }
  });
  const needle = search.trim().toLowerCase();
  return [...lines.values()]
    .filter((line) => needle === "" || line.sql.toLowerCase().includes(needle))
    .sort((a, b) => b.timestampMs - a.timestampMs || a.first - b.first)
    .map(({ sql, timestampMs, outcome }) => ({ sql, timestampMs, outcome }));
}

const roundHalfUp = (n: number) => Math.floor(n + 0.5);

/** Returns how long ago `timestampMs` was at `nowMs`: "just now", "5 min ago", "3 h ago", "2 d ago". */
export function relativeAge(timestampMs: number, nowMs: number): string {
  const seconds = Math.max(0, roundHalfUp((nowMs - timestampMs) / 1000));
  if (seconds < 60) return "just now";
  const minutes = roundHalfUp(seconds / 60);
  if (minutes < 60) return `${minutes} min ago`;
  const hours = roundHalfUp(minutes / 60);
  if (hours < 24) return `${hours} h ago`;
  return `${roundHalfUp(hours / 24)} d ago`;
}
