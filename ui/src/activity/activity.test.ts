import { describe, expect, test } from "vitest";
import type { AuditEntry, HistoryEntry } from "../backend/types";
import { activityExportName, activityJsonl, formatActivityTime } from "./activityExport";
import { agentActivityRow, filterActivity, mergeActivity, operatorActivityRow, parseAuditTime } from "./activityRows";

const history = (fields: Partial<HistoryEntry> = {}): HistoryEntry => ({
  timestampMs: Date.UTC(2024, 2, 5, 12, 0, 0),
  sql: "SELECT 1",
  outcome: "ok",
  rows: 1,
  elapsedMs: 12,
  error: null,
  ...fields,
});

const audit = (fields: Partial<AuditEntry> = {}): AuditEntry => ({
  timestamp: "2024-03-05T12:00:01Z",
  tool: "run_select_query",
  mode: "safe",
  decision: "allow",
  queryClass: "select",
  sql: "SELECT name FROM aws.s3.buckets",
  durationMs: 40,
  error: null,
  ...fields,
});

describe("activity rows", () => {
  test.each([
    ["ok", "ran", "Ran", "ok", 12],
    ["error", "failed", "Failed", "error", 12],
    ["abandoned", "stopped", "Stopped waiting", "warn", null],
    ["something", "ran", "Ran", "ok", 12],
  ])("an operator statement with outcome %s", (outcome, kind, shown, tone, duration) => {
    const row = operatorActivityRow(history({ outcome, rows: outcome === "abandoned" ? null : 1 }), 3);
    expect(row).toMatchObject({ key: `o-${history().timestampMs}-3`, channel: "operator", mode: "", label: "SELECT 1", sql: "SELECT 1", kind, outcome: shown, tone, durationMs: duration, detail: "", tool: null, decision: null });
  });

  test.each([
    ["allow", null, "ran", "Ran", "ok"],
    ["allow", "provider said 403", "failed", "Ran, with an error", "error"],
    ["needs_approval_accepted", "timeout", "failed", "Ran, with an error", "error"],
    ["needs_approval_accepted", null, "approved", "Approved and ran", "ok"],
    ["needs_approval_declined", null, "declined", "Declined", "warn"],
    ["needs_approval_cancelled", null, "declined", "Dismissed", "warn"],
    ["needs_approval_unavailable", null, "refused", "Refused, no approval possible", "error"],
    ["refuse_immediate", "refused by mode", "refused", "Refused", "error"],
    ["rate_limited", null, "other", "rate_limited", "muted"],
  ])("an agent call decided %s with error %j", (decision, error, kind, outcome, tone) => {
    expect(agentActivityRow(audit({ decision, error }), 0)).toMatchObject({ kind, outcome, tone, decision, error });
  });

  test("an agent call: SQL as label with tool and class as detail; without SQL the tool is the label", () => {
    const row = agentActivityRow(audit(), 2);
    expect(row).toMatchObject({ key: "a-2024-03-05T12:00:01Z-2", time: Date.UTC(2024, 2, 5, 12, 0, 1), label: "SELECT name FROM aws.s3.buckets", detail: "run_select_query, select", rowCount: null, mode: "safe" });
    expect(agentActivityRow(audit({ sql: null, tool: "list_providers", queryClass: "" }), 0)).toMatchObject({ label: "list_providers", sql: null, detail: "" });
    expect(agentActivityRow(audit({ sql: null, tool: "list_providers", queryClass: "metadata" }), 0).detail).toBe("metadata");
  });

  test.each([
    ["2024-03-05T12:00:01Z", Date.UTC(2024, 2, 5, 12, 0, 1)],
    ["2024-03-05T12:00:01.123456Z", Date.UTC(2024, 2, 5, 12, 0, 1, 123)],
    ["2024-03-05 12:00:01.5", Date.UTC(2024, 2, 5, 12, 0, 1, 500)],
    ["2024-03-05T14:00:01+02:00", Date.UTC(2024, 2, 5, 12, 0, 1)],
    ["2024-03-05T07:30-0430", Date.UTC(2024, 2, 5, 12, 0)],
    ["Tue, 05 Mar 2024 12:00:01 GMT", Date.UTC(2024, 2, 5, 12, 0, 1)],
    ["yesterday", 0],
    ["", 0],
  ])("the audit time %j", (text, time) => expect(parseAuditTime(text)).toBe(time));

  test("merging: newest first; equal times keep operator rows first and each list's order; unreadable times last", () => {
    const t = Date.UTC(2024, 2, 5, 12, 0, 1);
    const rows = mergeActivity({
      operator: [history({ timestampMs: t - 5000, sql: "old" }), history({ timestampMs: t, sql: "same-a" }), history({ timestampMs: t, sql: "same-b" })],
      agent: [audit({ timestamp: "bad", sql: "unreadable" }), audit({ sql: "agent-same" }), audit({ timestamp: "2024-03-05T12:00:09Z", sql: "newest" })],
    });
    expect(rows.map((r) => r.label)).toEqual(["newest", "same-a", "same-b", "agent-same", "old", "unreadable"]);
  });

  test("filtering by actor and outcome", () => {
    const rows = mergeActivity({
      operator: [history(), history({ outcome: "error", error: "bad" })],
      agent: [audit({ error: "403" }), audit({ decision: "needs_approval_cancelled" }), audit({ decision: "odd" })],
    });
    const pick = (actor: "all" | "operator" | "agent", outcome: "all" | "failed" | "declined" | "ran") =>
      filterActivity(rows, { actor, outcome }).map((r) => `${r.channel}:${r.kind}`);
    expect(pick("all", "failed")).toEqual(["agent:failed", "operator:failed"]);
    expect(pick("agent", "declined")).toEqual(["agent:declined"]);
    expect(pick("operator", "ran")).toEqual(["operator:ran"]);
    expect(pick("all", "all")).toHaveLength(5);
  });
});

describe("activity texts and export", () => {
  const now = new Date(2024, 2, 5, 18, 30, 0);
  test.each([
    [new Date(2024, 2, 5, 9, 4, 7).getTime(), "09:04:07"],
    [new Date(2024, 2, 4, 23, 59, 59).getTime(), "2024-03-04 23:59:59"],
    [0, ""],
  ])("the time %i reads %j", (time, text) => expect(formatActivityTime(time, now)).toBe(text));

  test("the export name comes from the local date and time", () => {
    expect(activityExportName(new Date(2024, 0, 2, 3, 4, 5))).toBe("vorlane-activity-20240102-030405.jsonl");
  });

  test("the export: one compact object per listed row with its keys in order, nulls for empties", () => {
    const rows = [agentActivityRow(audit({ timestamp: "nope", sql: null, tool: "list_providers", durationMs: null }), 0), operatorActivityRow(history({ outcome: "abandoned", rows: null }), 0)];
    const lines = activityJsonl(rows).split("\n");
    expect(lines).toHaveLength(3);
    expect(lines[2]).toBe("");
    expect(lines[0]).toBe('{"time":null,"actor":"agent","mode":"safe","statement":null,"tool":"list_providers","durationMs":null,"rows":null,"outcome":"ran","decision":"allow","error":null}');
    expect(lines[1]).toBe('{"time":"2024-03-05T12:00:00.000Z","actor":"operator","mode":null,"statement":"SELECT 1","tool":null,"durationMs":null,"rows":null,"outcome":"stopped","decision":null,"error":null}');
    expect(activityJsonl([])).toBe("");
  });
});
