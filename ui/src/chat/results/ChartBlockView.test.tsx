import { screen } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { renderWithBackend } from "../../testing/renderWithBackend";
import { ChartBlockView } from "./ChartBlockView";
import type { ResultItem } from "./resultItem";

const item: ResultItem = {
  sql: "SELECT month, total FROM spend",
  table: { columns: ["month", "total"], rows: [["Jan", "3"], ["Feb", "x"]], totalRows: 9000 },
};

function show(source: string, tables: ResultItem[] = [item]) {
  const view = renderWithBackend(<ChartBlockView source={source} open={false} tables={tables} onOpenInEditor={vi.fn()} onShowTable={vi.fn()} />);
  return { ...view, block: view.container.querySelector("[data-chart-block]")! };
}

describe("ChartBlockView", () => {
  test.each<[string, string, string]>([
    ["text that is not JSON", "not json", "The block is not valid JSON."],
    ["a missing column", '{"type":"bar","x":"day","y":"total"}', 'No result set in this conversation has the columns "day", "total".'],
    ["no numbers", '{"type":"bar","x":"total","y":"month"}', 'There is nothing to draw: "month" holds no numbers.'],
  ])("%s is shown with the reason and the block's text", (_name, source, message) => {
    const { block } = show(source);
    expect(block.getAttribute("data-chart-block")).toBe("unread");
    expect(block.textContent).toBe(`This chart could not be drawn. ${message}${source}`);
  });

  test("a chart from a result set: its title, statement, grid action, total and notes", () => {
    const { block } = show('{"type":"bar","x":"month","y":["total"]}');
    expect(block.getAttribute("data-chart-block")).toBe("bar");
    expect(screen.getByText("total by month")).toBeTruthy();
    expect(screen.getByText("first 2 of 9,000 rows")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Show the statement" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Open in the results grid" })).toBeTruthy();
    expect(screen.getByText("1 value that is not a number was left out.")).toBeTruthy();
  });

  test("a chart from the block's own rows offers neither the statement nor the grid", () => {
    show('{"type":"pie","x":"k","y":"v","data":[{"k":"a","v":1},{"k":"b","v":3}]}');
    expect(screen.getByText("2 rows")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Show the statement" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Open in the results grid" })).toBeNull();
  });

  test("a table block without a title is titled Result and shows a table", () => {
    const { block } = show('{"type":"table","columns":["total"]}');
    expect(block.getAttribute("data-chart-block")).toBe("table");
    expect(screen.getByText("Result")).toBeTruthy();
    expect(block.querySelector("[data-result-card]")?.getAttribute("data-result-card")).toBe("table");
    expect(screen.getAllByRole("columnheader").map((h) => h.getAttribute("aria-label"))).toEqual(["Row number", "total"]);
  });
});
