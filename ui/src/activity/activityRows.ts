import type { ActivityList, AuditEntry, HistoryEntry } from "../backend/types";

// One list of what was run against the engine: the user's statements and the assistant's audited
// tool calls, as rows with an outcome, newest first.

export type ActivityKind = "ran" | "failed" | "stopped" | "refused" | "approved" | "declined" | "other";
export type ActivityTone = "ok" | "warn" | "error" | "muted";
export type ActivityChannel = "operator" | "agent";

export interface ActivityRow {
  key: string;
  /** Milliseconds since 1970; 0 when missing or unreadable. */
  time: number;
  channel: ActivityChannel;
  mode: string;
  label: string;
  sql: string | null;
  durationMs: number | null;
  rowCount: number | null;
  kind: ActivityKind;
  outcome: string;
  tone: ActivityTone;
  detail: string;
  tool: string | null;
  decision: string | null;
  error: string | null;
}

interface DecisionOutcome {
  outcome: string;
  tone: ActivityTone;
  kind: ActivityKind;
}

/** The engine's decisions on the agent channel. */
export const decisionOutcomes: Readonly<Record<string, DecisionOutcome>> = {
  allow: { outcome: "Ran", tone: "ok", kind: "ran" },
  needs_approval_accepted: { outcome: "Approved and ran", tone: "ok", kind: "approved" },
  needs_approval_declined: { outcome: "Declined", tone: "warn", kind: "declined" },
  needs_approval_cancelled: { outcome: "Dismissed", tone: "warn", kind: "declined" },
  needs_approval_unavailable: { outcome: "Refused, no approval possible", tone: "error", kind: "refused" },
  refuse_immediate: { outcome: "Refused", tone: "error", kind: "refused" },
};

export interface ActivityFilter {
  actor: "all" | ActivityChannel;
  outcome: "all" | ActivityKind;
}

export const defaultActivityFilter: ActivityFilter = { actor: "all", outcome: "all" };

export const outcomeFilterOptions: readonly { kind: ActivityKind; label: string }[] = [
  { kind: "ran", label: "Ran" },
  { kind: "failed", label: "Failed" },
  { kind: "refused", label: "Refused" },
  { kind: "approved", label: "Approved" },
  { kind: "declined", label: "Declined" },
  { kind: "stopped", label: "Stopped waiting" },
];

export function operatorActivityRow(entry: HistoryEntry, position: number): ActivityRow {
  const [kind, outcome, tone]: [ActivityKind, string, ActivityTone] =
    entry.outcome === "error" ? ["failed", "Failed", "error"] : entry.outcome === "abandoned" ? ["stopped", "Stopped waiting", "warn"] : ["ran", "Ran", "ok"];
  return {
    key: `o-${entry.timestampMs}-${position}`,
    time: Number.isFinite(entry.timestampMs) ? entry.timestampMs : 0,
    channel: "operator",
    mode: "",
    label: entry.sql,
    sql: entry.sql,
    durationMs: kind === "stopped" ? null : entry.elapsedMs,
    rowCount: entry.rows,
    kind,
    outcome,
    tone,
    detail: "",
    tool: null,
    decision: null,
    error: entry.error,
  };
}

const ISO_DATE_TIME = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?\s*(Z|[+-]\d{2}(?::?\d{2})?)?$/i;

/**
 * Reads an audit timestamp as milliseconds since 1970; 0 when it cannot be read. ISO 8601 is read
 * here (any number of fractional digits; no offset means UTC), other forms by the standard parser.
 */
export function parseAuditTime(text: string): number {
  const m = ISO_DATE_TIME.exec(text.trim());
  if (!m) {
    const parsed = Date.parse(text);
    return Number.isFinite(parsed) ? parsed : 0;
  }
  const [, y, mo, d, h, mi, s = "0", fraction = "", zone = "Z"] = m;
  const ms = Number(fraction.padEnd(3, "0").slice(0, 3));
  let time = Date.UTC(Number(y), Number(mo) - 1, Number(d), Number(h), Number(mi), Number(s), ms);
  if (zone.toUpperCase() !== "Z") {
    const sign = zone[0] === "-" ? -1 : 1;
    const digits = zone.slice(1).replace(":", "");
    time -= sign * (Number(digits.slice(0, 2)) * 60 + Number(digits.slice(2, 4) || "0")) * 60_000;
  }
  return Number.isFinite(time) ? time : 0;
}

export function agentActivityRow(entry: AuditEntry, position: number): ActivityRow {
  const listed = Object.hasOwn(decisionOutcomes, entry.decision) ? decisionOutcomes[entry.decision] : undefined;
  const ranWithError = entry.error !== null && listed?.tone === "ok";
  const detail = [entry.sql !== null ? entry.tool : "", entry.queryClass].filter((part) => part !== "").join(", ");
  return {
    key: `a-${entry.timestamp}-${position}`,
    time: parseAuditTime(entry.timestamp),
    channel: "agent",
    mode: entry.mode,
    label: entry.sql ?? entry.tool,
    sql: entry.sql,
    durationMs: entry.durationMs,
    rowCount: null,
    kind: ranWithError ? "failed" : (listed?.kind ?? "other"),
    outcome: ranWithError ? "Ran, with an error" : (listed?.outcome ?? entry.decision),
    tone: ranWithError ? "error" : (listed?.tone ?? "muted"),
    detail,
    tool: entry.tool,
    decision: entry.decision,
    error: entry.error,
  };
}

/** All rows, newest first; equal times keep operator rows first and each list's own order. */
export function mergeActivity(list: ActivityList): ActivityRow[] {
  const rows = [...list.operator.map(operatorActivityRow), ...list.agent.map(agentActivityRow)];
  return rows.sort((a, b) => b.time - a.time);
}

export function filterActivity(rows: readonly ActivityRow[], filter: ActivityFilter): ActivityRow[] {
  return rows.filter((row) => (filter.actor === "all" || filter.actor === row.channel) && (filter.outcome === "all" || filter.outcome === row.kind));
}
