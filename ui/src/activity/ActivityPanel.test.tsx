import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { FakeBackend } from "../backend/fakeClient";
import type { ActivityList } from "../backend/types";
import { renderWithBackend } from "../testing/renderWithBackend";
import { ActivityPanel } from "./ActivityPanel";

const list: ActivityList = {
  operator: [
    { timestampMs: Date.UTC(2024, 2, 5, 12, 0, 0), sql: "SELECT 1;", outcome: "ok", rows: 1234, elapsedMs: 1500, error: null },
    { timestampMs: Date.UTC(2024, 2, 5, 12, 0, 2), sql: "SELECT broken", outcome: "error", rows: null, elapsedMs: 3, error: "syntax error" },
  ],
  agent: [
    { timestamp: "2024-03-05T12:00:01Z", tool: "run_mutation_query", mode: "safe", decision: "needs_approval_declined", queryClass: "delete", sql: "DELETE FROM t", durationMs: 8, error: null },
    { timestamp: "2024-03-05T12:00:03Z", tool: "list_providers", mode: "safe", decision: "allow", queryClass: "", sql: null, durationMs: 4, error: null },
  ],
};

function show(fake = new FakeBackend().reply("activity_list", list)) {
  const onOpenInEditor = vi.fn();
  const view = renderWithBackend(<ActivityPanel refreshToken={0} onOpenInEditor={onOpenInEditor} />, fake);
  return { ...view, fake, onOpenInEditor, reload: (token: number) => view.rerender(<ActivityPanel refreshToken={token} onOpenInEditor={onOpenInEditor} />) };
}

const labels = () => [...document.querySelectorAll("[data-activity-row]")].map((row) => row.querySelector(".font-mono.selectable")?.textContent);
const status = () => screen.getByRole("status").textContent;

describe("ActivityPanel", () => {
  test("loads with the limit 1000 and lists both channels newest first", async () => {
    const { fake } = show();
    expect(screen.getByText("Loading")).toBeTruthy();
    await waitFor(() => expect(labels()).toEqual(["list_providers", "SELECT broken", "DELETE FROM t", "SELECT 1;"]));
    expect(fake.callsOf("activity_list")[0].args).toEqual({ limit: 1000 });
    expect(status()).toBe("4 newest first");
    const declined = document.querySelectorAll("[data-activity-row]")[2];
    expect(declined.textContent).toContain("Declined");
    expect(declined.textContent).toContain("run_mutation_query, delete");
    expect(document.querySelectorAll("[data-activity-row]")[3].textContent).toContain("1,234");
  });

  test("filters, the count with the total, Clear", async () => {
    show();
    await waitFor(() => expect(labels()).toHaveLength(4));
    fireEvent.change(screen.getByLabelText("Run by"), { target: { value: "agent" } });
    expect(status()).toBe("2 of 4");
    fireEvent.change(screen.getByLabelText("Outcome"), { target: { value: "failed" } });
    expect(screen.getByText("Nothing matches the filters.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Export what is listed as JSONL" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Clear" }));
    expect(status()).toBe("4 newest first");
    expect(screen.queryByRole("button", { name: "Clear" })).toBeNull();
  });

  test("reloads when the refresh token or the reload button moves; a late superseded answer is dropped", async () => {
    const fake = new FakeBackend().reply("activity_list", list);
    const { reload } = show(fake);
    await waitFor(() => expect(labels()).toHaveLength(4));
    const slow = fake.hold("activity_list");
    reload(1);
    fake.reply("activity_list", { operator: [], agent: [] });
    fireEvent.click(screen.getByRole("button", { name: "Reload activity" }));
    await waitFor(() => expect(screen.getByText("Nothing has been run yet.")).toBeTruthy());
    await act(async () => slow.resolve(list));
    expect(screen.getByText("Nothing has been run yet.")).toBeTruthy();
    expect(fake.callsOf("activity_list")).toHaveLength(3);
  });

  test("a failed load replaces the rows until the next load succeeds", async () => {
    const fake = new FakeBackend().reply("activity_list", list);
    const { reload } = show(fake);
    await waitFor(() => expect(labels()).toHaveLength(4));
    fake.fail("activity_list", { kind: "internal", message: "Could not read the history." });
    reload(1);
    await screen.findByText("Could not read the history.");
    expect(labels()).toEqual([]);
    expect(status()).toBe("4 newest first");
    fake.reply("activity_list", list);
    reload(2);
    await waitFor(() => expect(labels()).toHaveLength(4));
  });

  test("export saves what is listed; cancelling keeps the notice; a failure shows in red", async () => {
    const fake = new FakeBackend().reply("activity_list", list).reply("save_text_file", "/home/u/activity.jsonl");
    show(fake);
    await waitFor(() => expect(labels()).toHaveLength(4));
    fireEvent.change(screen.getByLabelText("Run by"), { target: { value: "operator" } });
    fireEvent.click(screen.getByRole("button", { name: "Export what is listed as JSONL" }));
    await screen.findByText("Saved /home/u/activity.jsonl");
    const [call] = fake.callsOf("save_text_file");
    expect(call.args.kind).toBe("jsonl");
    expect(call.args.suggestedName).toMatch(/^vorlane-activity-\d{8}-\d{6}\.jsonl$/);
    expect((call.args.contents as string).trim().split("\n").map((l) => JSON.parse(l).statement)).toEqual(["SELECT broken", "SELECT 1;"]);
    fake.reply("save_text_file", null);
    fireEvent.click(screen.getByRole("button", { name: "Export what is listed as JSONL" }));
    await waitFor(() => expect(fake.callsOf("save_text_file")).toHaveLength(2));
    expect(screen.getByText("Saved /home/u/activity.jsonl")).toBeTruthy();
    fake.fail("save_text_file", { kind: "internal", message: "Could not save /x: denied" });
    fireEvent.click(screen.getByRole("button", { name: "Export what is listed as JSONL" }));
    expect((await screen.findByText("Could not save /x: denied")).className).toContain("text-danger");
  });

  test("a row's statement opens in the editor; a call without SQL has no button", async () => {
    const { onOpenInEditor } = show();
    await waitFor(() => expect(labels()).toHaveLength(4));
    const buttons = screen.getAllByRole("button", { name: "Open in editor" });
    expect(buttons).toHaveLength(3);
    fireEvent.click(buttons[1]);
    expect(onOpenInEditor).toHaveBeenCalledWith("DELETE FROM t");
  });
});
