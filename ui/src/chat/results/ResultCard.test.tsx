import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { FakeBackend } from "../../backend/fakeClient";
import type { CartesianModel } from "../../charts/chartTypes";
import { renderWithBackend } from "../../testing/renderWithBackend";
import { compactTableHeight } from "./CompactResultTable";
import { ResultCard, type ResultCardProps } from "./ResultCard";

const model: CartesianModel = {
  kind: "cartesian",
  type: "bar",
  labels: ["b", "a"],
  positions: null,
  xKind: "category",
  series: [{ name: "n", values: [2, 1] }],
  stacked: false,
  horizontal: false,
  notes: [],
};
const base: ResultCardProps = { title: "n by k", columns: ["k", "n"], rows: [["b", "2"], ["a", "1"]] };

function show(props: Partial<ResultCardProps> = {}, fake = new FakeBackend()) {
  return renderWithBackend(<ResultCard {...base} {...props} />, fake);
}
const savedContents = (fake: FakeBackend) => fake.callsOf("save_text_file").map((c) => c.args.contents);
const button = (name: string) => screen.getByRole("button", { name });

describe("ResultCard", () => {
  test("with a chart it starts in the chart view and can switch to the table", () => {
    const { container } = show({ chart: { model, xLabel: null, yLabel: null } });
    expect(container.querySelector("[data-result-card]")?.getAttribute("data-result-card")).toBe("chart");
    const view = screen.getByRole("group", { name: "View" });
    expect(within(view).getByRole("button", { name: "Chart" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(within(view).getByRole("button", { name: "Table" }));
    expect(container.querySelector("[data-result-card]")?.getAttribute("data-result-card")).toBe("table");
    expect(screen.getByRole("grid")).toBeTruthy();
  });

  test("without a chart or statement or grid action it offers only the download", () => {
    show({ title: null });
    expect(screen.queryByRole("group", { name: "View" })).toBeNull();
    expect(screen.getAllByRole("button", { name: /statement|grid|Download/ }).map((b) => b.getAttribute("aria-label"))).toEqual([
      "Download as CSV",
    ]);
  });

  test("the statement shows and hides, and opens in the editor", () => {
    const onOpenInEditor = vi.fn();
    show({ sql: "SELECT k, n FROM t", onOpenInEditor });
    fireEvent.click(button("Show the statement"));
    expect(button("Hide the statement").getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(button("Open in editor"));
    expect(onOpenInEditor).toHaveBeenCalledWith("SELECT k, n FROM t");
    fireEvent.click(button("Hide the statement"));
    expect(screen.queryByRole("button", { name: "Open in editor" })).toBeNull();
  });

  test("the row count reads the shown rows against the total", () => {
    show({ totalRows: 12345 });
    expect(screen.getByText("first 2 of 12,345 rows")).toBeTruthy();
  });

  test("sorting the table changes the downloaded CSV but not the chart", async () => {
    const fake = new FakeBackend().reply("save_text_file", "/home/u/result.csv");
    const { container } = show({ chart: { model, xLabel: null, yLabel: null } }, fake);
    const chartLabel = screen.getByRole("img").getAttribute("aria-label");
    fireEvent.click(button("Table"));
    fireEvent.click(screen.getByRole("button", { name: "k" }));
    fireEvent.click(button("Download as CSV"));
    await screen.findByText("Saved /home/u/result.csv");
    expect(savedContents(fake)).toEqual(["k,n\r\na,1\r\nb,2\r\n"]);
    expect(fake.callsOf("save_text_file")[0].args).toMatchObject({ kind: "csv", suggestedName: expect.stringMatching(/^vorlane-result-\d{8}-\d{6}\.csv$/) });
    fireEvent.click(button("Chart"));
    expect(screen.getByRole("img").getAttribute("aria-label")).toBe(chartLabel);
    expect(container.querySelectorAll("path").length).toBeGreaterThan(0);
  });

  test("a cancelled save leaves no status; a failed one shows its message in the danger colour", async () => {
    const fake = new FakeBackend();
    show({}, fake);
    fireEvent.click(button("Download as CSV"));
    await waitFor(() => expect(fake.callsOf("save_text_file")).toHaveLength(1));
    expect(screen.queryByRole("status")).toBeNull();
    fake.fail("save_text_file", { kind: "internal", message: "That location cannot be written to: read-only" });
    fireEvent.click(button("Download as CSV"));
    const status = await screen.findByRole("status");
    expect(status.textContent).toBe("That location cannot be written to: read-only");
    expect(status.className).toContain("text-danger");
  });

  test("opens the rows in the results grid when it can", () => {
    const onOpenGrid = vi.fn();
    show({ onOpenGrid });
    fireEvent.click(button("Open in the results grid"));
    expect(onOpenGrid).toHaveBeenCalledOnce();
  });

  test("notes are listed under the body", () => {
    const { container } = show({ notes: ["1 value that is not a number was left out."] });
    expect(container.querySelector("[data-card-notes]")?.textContent).toBe("1 value that is not a number was left out.");
  });

  test.each([
    [0, 10, 26 + 24 + 14],
    [3, 10, 26 + 72 + 14],
    [50, 6, 26 + 144 + 14],
  ])("a compact table of %i rows showing at most %i is %i px high", (rows, visible, height) => {
    expect(compactTableHeight(rows, visible)).toBe(height);
  });
});
