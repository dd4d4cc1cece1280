import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { BackendProvider } from "../backend";
import { FakeBackend } from "../backend/fakeClient";
import { StatementHistoryPicker } from "./StatementHistoryPicker";

const entry = (sql: string, ago: number, outcome = "ok") => ({ sql, timestampMs: Date.now() - ago * 1000, outcome, rows: null, elapsedMs: 1, error: null });

function open(fake: FakeBackend, canRun = true) {
  const onOpen = vi.fn();
  const onRun = vi.fn();
  render(
    <BackendProvider client={fake.client}>
      <StatementHistoryPicker canRun={canRun} onOpen={onOpen} onRun={onRun} />
    </BackendProvider>,
  );
  return { onOpen, onRun };
}

describe("statement history picker", () => {
  it("asks for 1000 entries and lists statements newest first with ages and failures", async () => {
    const fake = new FakeBackend().reply("activity_list", {
      operator: [entry("SHOW PROVIDERS;", 7200), entry("SELECT  *\n FROM t", 90, "error"), entry("SHOW PROVIDERS;", 30)],
      agent: [],
    });
    const { onOpen, onRun } = open(fake);
    expect(screen.getByText("Reading the history")).toBeTruthy();
    await screen.findByText("SHOW PROVIDERS;");
    expect(fake.callsOf("activity_list")[0].args).toEqual({ limit: 1000 });
    const rows = screen.getAllByTitle(/Opens in a new tab$/);
    expect(rows.map((b) => b.textContent)).toEqual(["SHOW PROVIDERS;", "SELECT * FROM t"]);
    expect(screen.getByText("just now")).toBeTruthy();
    expect(screen.getByText("2 min ago")).toBeTruthy();
    expect(screen.getAllByText("failed")).toHaveLength(1);
    fireEvent.click(rows[1]);
    expect(onOpen).toHaveBeenCalledWith("SELECT  *\n FROM t");
    fireEvent.click(screen.getAllByRole("button", { name: "Run again in a new tab" })[0]);
    expect(onRun).toHaveBeenCalledWith("SHOW PROVIDERS;");
    fireEvent.change(screen.getByRole("textbox", { name: "Search the history" }), { target: { value: "zzz" } });
    expect(screen.getByText("No statement matches.")).toBeTruthy();
  });

  it("says when nothing has been run, and shows a failure's message", async () => {
    open(new FakeBackend().reply("activity_list", { operator: [], agent: [] }));
    await screen.findByText("Nothing has been run yet.");
    document.body.innerHTML = "";
    open(new FakeBackend().fail("activity_list", "Command activity_list not found"));
    await screen.findByText("Command activity_list not found");
  });

  it("disables running again while a run cannot start", async () => {
    open(new FakeBackend().reply("activity_list", { operator: [entry("SELECT 1", 5)], agent: [] }), false);
    await waitFor(() => expect(screen.getByRole("button", { name: "Run again in a new tab" }).hasAttribute("disabled")).toBe(true));
  });
});
