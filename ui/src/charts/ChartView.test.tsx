import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, test } from "vitest";
import type { CartesianModel, PieModel } from "./chartTypes";
import { ChartView } from "./ChartView";

const line = (points: number, names = ["cost"]): CartesianModel => ({
  kind: "cartesian",
  type: "line",
  labels: Array.from({ length: points }, (_, i) => `P${i}`),
  positions: null,
  xKind: "category",
  series: names.map((name, s) => ({ name, values: Array.from({ length: points }, (_, i) => i + s) })),
  stacked: false,
  horizontal: false,
  notes: [],
});

const draw = (model: CartesianModel | PieModel) => render(<ChartView model={model} title="Spend" xLabel={null} yLabel={null} />);

describe("CartesianChart", () => {
  test("names the chart for assistive technology", () => {
    draw(line(3, ["a", "b"]));
    expect(screen.getByRole("group").getAttribute("aria-label")).toBe("Spend. Use the arrow keys to read the values.");
    expect(screen.getByRole("img").getAttribute("aria-label")).toBe(
      "Spend. Line chart of a, b over 3 points. The same values are in the table view.",
    );
  });

  test("the legend shows two series or more, not one", () => {
    const { container, unmount } = draw(line(3, ["a", "b"]));
    expect(container.querySelector("[data-chart-legend]")?.textContent).toBe("ab");
    unmount();
    expect(draw(line(3)).container.querySelector("[data-chart-legend]")).toBeNull();
  });

  test.each([
    [30, 30],
    [31, 0],
  ])("a line of %i points has %i dots", (points, dots) => {
    const { container } = draw(line(points));
    expect(container.querySelectorAll("circle")).toHaveLength(dots);
  });

  test("arrow keys read the points, staying at the ends; Escape hides the tooltip", () => {
    draw(line(3, ["a", "b"]));
    const chart = screen.getByRole("group");
    fireEvent.keyDown(chart, { key: "ArrowRight" });
    expect(screen.getByRole("status").textContent).toBe("P00a1b");
    fireEvent.keyDown(chart, { key: "ArrowLeft" });
    expect(screen.getByRole("status").textContent).toContain("P0");
    fireEvent.keyDown(chart, { key: "ArrowRight" });
    fireEvent.keyDown(chart, { key: "ArrowRight" });
    fireEvent.keyDown(chart, { key: "ArrowDown" });
    expect(screen.getByRole("status").textContent).toContain("P2");
    fireEvent.keyDown(chart, { key: "Escape" });
    expect(screen.queryByRole("status")).toBeNull();
  });

  test("arrow keys do not scroll the page", () => {
    draw(line(3));
    const event = new KeyboardEvent("keydown", { key: "ArrowDown", bubbles: true, cancelable: true });
    act(() => void screen.getByRole("group").dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
  });
});

describe("PieChart", () => {
  const pie: PieModel = { kind: "pie", slices: [{ name: "eu", value: 30 }, { name: "us", value: 10 }], total: 40, notes: [] };

  test("names every slice with its value and share", () => {
    draw(pie);
    expect(screen.getByRole("img").getAttribute("aria-label")).toBe("Spend. eu: 30, 75%. us: 10, 25%.");
  });

  test("one slice reads 100%", () => {
    const { container } = draw({ kind: "pie", slices: [{ name: "all", value: 7 }], total: 7, notes: [] });
    expect(container.querySelector("[data-pie-table]")?.textContent).toBe("all7100%");
  });

  test("hovering a row fades the other slices", () => {
    const { container } = draw(pie);
    fireEvent.pointerEnter(screen.getByText("us").parentElement!);
    const opacities = [...container.querySelectorAll("path")].map((p) => p.style.opacity);
    expect(opacities).toEqual(["0.45", "1"]);
  });
});
