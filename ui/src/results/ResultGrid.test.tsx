import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { Profiler } from "react";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import type { Row, RowSeq } from "../run/rowList";
import { ResultGrid } from "./ResultGrid";
import { MAX_BODY_HEIGHT } from "./rowScroll";

// jsdom lays nothing out and keeps no scroll position: give elements a size, and the grid a
// scroll position that the browser would clamp to its range.
const VIEW = 400;
const HEADER = 26;
const scrollTops = new WeakMap<Element, number>();
const saved: [string, PropertyDescriptor | undefined][] = [];
function shim(name: string, descriptor: PropertyDescriptor) {
  saved.push([name, Object.getOwnPropertyDescriptor(HTMLElement.prototype, name)]);
  Object.defineProperty(HTMLElement.prototype, name, { configurable: true, ...descriptor });
}
beforeAll(() => {
  shim("clientHeight", { get: () => VIEW + HEADER });
  shim("clientWidth", { get: () => 800 });
  shim("scrollTop", {
    get(this: HTMLElement) {
      return scrollTops.get(this) ?? 0;
    },
    set(this: HTMLElement, value: number) {
      const body = this.querySelector<HTMLElement>("[data-grid-body]");
      const range = Math.max(0, HEADER + Number.parseFloat(body?.style.height ?? "0") - (VIEW + HEADER));
      scrollTops.set(this, Math.round(Math.min(range, Math.max(0, value))));
    },
  });
});
afterAll(() => {
  for (const [name, descriptor] of saved) if (descriptor) Object.defineProperty(HTMLElement.prototype, name, descriptor);
});

// Three million rows made on demand: row i reads "row i".
const many = (length: number): RowSeq => ({ length, at: (i: number): Row | undefined => (i >= 0 && i < length ? [`row ${i + 1}`, String(i % 7)] : undefined) });

function renderedRows() {
  return screen
    .getAllByRole("row")
    .slice(1)
    .map((row) => Number(row.getAttribute("aria-rowindex")));
}
const grid = () => screen.getByRole("grid");
const body = () => grid().querySelector<HTMLElement>("[data-grid-body]")!;

function scrollTo(top: number) {
  act(() => {
    grid().scrollTop = top;
    fireEvent.scroll(grid());
  });
}

describe("result grid at three million rows", () => {
  it("lays out a body far below the paint limit and reaches the last row with End", () => {
    render(<ResultGrid columns={["name", "n"]} rows={many(3_000_000)} />);
    expect(body().style.height).toBe(`${MAX_BODY_HEIGHT}px`);
    expect(renderedRows()[0]).toBe(1);
    act(() => {
      fireEvent.keyDown(grid(), { key: "End" });
    });
    const shown = renderedRows();
    expect(shown.at(-1)).toBe(3_000_000);
    expect(shown.length).toBeLessThan(60);
    expect(grid().scrollTop).toBe(MAX_BODY_HEIGHT - VIEW);
    const last = screen.getByRole("row", { name: /row 3000000/ });
    expect(within(last).getAllByRole("gridcell")[0].textContent).toBe("row 3000000");
  });

  it("scrolls the rows pixel for pixel with the wheel and keys, and proportionally with the scroll bar", () => {
    render(<ResultGrid columns={["name", "n"]} rows={many(3_000_000)} />);
    act(() => {
      grid().dispatchEvent(new WheelEvent("wheel", { deltaY: 240, bubbles: true, cancelable: true }));
    });
    // 240 px down: row 11 is the first in view, 12 rows of overscan above it stay rendered.
    expect(renderedRows()[0]).toBe(1);
    expect(renderedRows()).toContain(11 + 16);
    act(() => {
      fireEvent.keyDown(grid(), { key: "PageDown" });
    });
    // 240 + 360 px: row 26 at the top.
    expect(renderedRows()[0]).toBe(26 - 12);

    scrollTo((MAX_BODY_HEIGHT - VIEW) / 2);
    const middle = renderedRows();
    const expectedTop = Math.floor((72_000_000 - VIEW) / 2 / 24) + 1;
    expect(Math.abs(middle[12] - expectedTop)).toBeLessThanOrEqual(1);

    // A wheel step from the middle moves three rows, not three rows' worth of scroll bar.
    act(() => {
      grid().dispatchEvent(new WheelEvent("wheel", { deltaY: 72, bubbles: true, cancelable: true }));
    });
    expect(renderedRows()[12] - middle[12]).toBe(3);
  });

  it("selects and opens the cell that was clicked, whatever its row", () => {
    const onSelect = vi.fn();
    const onOpen = vi.fn();
    render(<ResultGrid columns={["name", "n"]} rows={many(3_000_000)} onSelect={onSelect} onOpen={onOpen} selected={{ row: 2_999_998, column: 1 }} />);
    act(() => {
      fireEvent.keyDown(grid(), { key: "End" });
    });
    const row = screen.getAllByRole("row").find((r) => r.getAttribute("aria-rowindex") === "2999999")!;
    const cells = within(row).getAllByRole("gridcell");
    expect(cells[1].getAttribute("aria-selected")).toBe("true");
    fireEvent.click(cells[0]);
    fireEvent.doubleClick(cells[0]);
    expect(onSelect).toHaveBeenCalledWith({ row: 2_999_998, column: 0 });
    expect(onOpen).toHaveBeenCalledWith({ row: 2_999_998, column: 0 });
  });

  it("keeps the rows in view where they are while more rows stream in", () => {
    const { rerender } = render(<ResultGrid columns={["name", "n"]} rows={many(1_000_000)} />);
    scrollTo(2_000_000);
    const before = renderedRows()[12];
    rerender(<ResultGrid columns={["name", "n"]} rows={many(3_000_000)} />);
    expect(renderedRows()[12]).toBe(before);
  });

  it.each([
    { label: "at the top", from: 1000, to: 5000, top: 0 },
    { label: "scrolled down", from: 1000, to: 50_000, top: 6000 },
    { label: "at the top of a compressed body", from: 1_000_000, to: 3_000_000, top: 0 },
  ])("draws the grid once for each delivery of rows while the view stays put ($label)", ({ from, to, top }) => {
    let commits = 0;
    const grown = (length: number) => (
      <Profiler id="grid" onRender={() => commits++}>
        <ResultGrid columns={["name", "n"]} rows={many(length)} />
      </Profiler>
    );
    const { rerender } = render(grown(from));
    if (top > 0) scrollTo(top);
    const before = renderedRows();
    commits = 0;
    rerender(grown(to));
    expect(commits).toBe(1);
    expect(renderedRows()).toEqual(before);
  });

  it("leaves keys to the browser when the rows fit the body", () => {
    render(<ResultGrid columns={["name"]} rows={many(1000)} />);
    const event = new KeyboardEvent("keydown", { key: "End", bubbles: true, cancelable: true });
    act(() => {
      grid().dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(false);
    expect(body().style.height).toBe("24000px");
  });
});
