import { fireEvent, screen } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import type { ResultItem } from "../chat/results/resultItem";
import { mountAllSlices } from "../testing/mountSlices";
import { renderWithBackend } from "../testing/renderWithBackend";
import { MarkdownView } from "./MarkdownView";

vi.mock("../chat/results/buildChart", async (original) => {
  const actual = await original<typeof import("../chat/results/buildChart")>();
  return { ...actual, buildChart: vi.fn(actual.buildChart) };
});
const { buildChart } = await import("../chat/results/buildChart");

const item: ResultItem = { sql: "SELECT month, total FROM t", table: { columns: ["month", "total"], rows: [["Jan", "3"], ["Feb", "5"]], totalRows: 2 } };
const chartFence = '```chart\n{"type":"bar","x":"month","y":["total"]}\n```';

function show(text: string, withCharts = true) {
  const onOpenInEditor = vi.fn();
  const onShowTable = vi.fn();
  const charts = withCharts ? { tables: [item], onShowTable } : undefined;
  const view = renderWithBackend(<MarkdownView text={text} onOpenInEditor={onOpenInEditor} charts={charts} />);
  const rerender = (next: string) => view.rerender(<MarkdownView text={next} onOpenInEditor={onOpenInEditor} charts={charts} />);
  return { ...view, onOpenInEditor, onShowTable, rerender };
}

describe("MarkdownView", () => {
  test("an empty or blank text renders nothing", () => {
    expect(show("").container.innerHTML).toBe("");
    expect(show(" \n\t").container.innerHTML).toBe("");
  });

  test("a SQL box opens its statement without the final line break", () => {
    const { onOpenInEditor } = show("```sql\nSELECT 1\n```");
    fireEvent.click(screen.getByRole("button", { name: "Open in editor" }));
    expect(onOpenInEditor).toHaveBeenCalledWith("SELECT 1");
  });

  test("an unfinished SQL fence is already a SQL box", () => {
    const { onOpenInEditor } = show("Try:\n```sql\nSELECT * FROM t");
    fireEvent.click(screen.getByRole("button", { name: "Open in editor" }));
    expect(onOpenInEditor).toHaveBeenCalledWith("SELECT * FROM t");
  });

  test("other code boxes have no button, and a chart fence without charts is a plain code box", () => {
    const { container } = show('```python\nprint(1)\n```\n```chart\n{"type":"bar"}\n```', false);
    expect(screen.queryByRole("button")).toBeNull();
    expect([...container.querySelectorAll("pre")].map((pre) => pre.textContent)).toEqual(["print(1)", '{"type":"bar"}']);
  });

  test("markup in the input never becomes elements", () => {
    const hostile = '<script>alert(1)</script> <img src=x onerror="alert(1)"> <a href="javascript:alert(1)">x</a>';
    const { container } = show(`${hostile}\n\n| <b>h</b> |\n|---|\n| <i>c</i> |\n\n\`\`\`\n${hostile}\n\`\`\``);
    expect(container.querySelectorAll("script, img, a, b, i, iframe")).toHaveLength(0);
    expect(container.textContent).toContain("<script>alert(1)</script>");
  });

  test.each([
    ["javascript", "[click](javascript:alert`1`)", "javascript:alert`1`"],
    ["data", "[click](data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==)", "data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg=="],
    ["https", "[click](https://example.test/)", "https://example.test/"],
  ])("a %s link shows its target as a tooltip and follows nothing", (_kind, text, target) => {
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    const { container } = show(text);
    const label = screen.getByText("click");
    expect(label.getAttribute("title")).toBe(target);
    expect(container.querySelector("a, [href]")).toBeNull();
    expect(label.closest("button, [role=link], [tabindex]")).toBeNull();
    fireEvent.click(label);
    expect(open).not.toHaveBeenCalled();
    open.mockRestore();
  });

  test("headings are announced one level lower; lists and tables keep their roles", () => {
    show("# Top\n### Small\n\n2. two\n3. three\n   - deep\n\n| a |\n|---|\n| 1 |");
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Top");
    expect(screen.getByRole("heading", { level: 4 }).textContent).toBe("Small");
    expect(screen.getAllByRole("listitem").map((li) => li.textContent)).toEqual(["2.two", "3.three", "-deep"]);
    expect(screen.getByRole("table").textContent).toBe("a1");
  });

  test("a chart fence shows a placeholder until it closes, then a card", () => {
    const view = show("The chart:\n```chart\n{\"type\":\"bar\"");
    expect(view.container.querySelector("[data-chart-block]")?.getAttribute("data-chart-block")).toBe("writing");
    expect(screen.getByText("Drawing the chart")).toBeTruthy();
    view.rerender(`The chart:\n${chartFence}`);
    expect(view.container.querySelector("[data-chart-block]")?.getAttribute("data-chart-block")).toBe("bar");
    fireEvent.click(screen.getByRole("button", { name: "Open in the results grid" }));
    expect(view.onShowTable).toHaveBeenCalledWith(item);
  });

  test("a chart fence left open in a finished answer is drawn from its body, or says why it cannot be", () => {
    const onShowTable = vi.fn();
    const answer = (text: string, finished: boolean) => (
      <MarkdownView text={text} finished={finished} onOpenInEditor={vi.fn()} charts={{ tables: [item], onShowTable }} />
    );
    const unclosed = 'The chart:\n```chart\n{"type":"bar","x":"month","y":["total"]}\n';
    const view = renderWithBackend(answer(unclosed, false));
    const block = () => view.container.querySelector("[data-chart-block]")?.getAttribute("data-chart-block");
    expect(block()).toBe("writing");
    view.rerender(answer(unclosed, true));
    expect(block()).toBe("bar");
    expect(screen.queryByText("Drawing the chart")).toBeNull();
    view.rerender(answer('The chart:\n```chart\n{"type":"bar",', true));
    expect(block()).toBe("unread");
    expect(screen.getByText(/This chart could not be drawn\. The block is not valid JSON\./)).toBeTruthy();
  });

  test("streaming text after a closed chart fence does not build the chart again", () => {
    vi.mocked(buildChart).mockClear();
    const view = show(`${chartFence}\nIt shows`);
    view.rerender(`${chartFence}\nIt shows that February`);
    view.rerender(`${chartFence}\nIt shows that February was **higher**.`);
    expect(buildChart).toHaveBeenCalledTimes(1);
    expect(screen.getByText("higher").tagName).toBe("STRONG");
  });

  test("a one-megabyte answer with deep nesting renders", () => {
    const nested = Array.from({ length: 200 }, (_, i) => " ".repeat(i) + "- " + "[".repeat(i) + "*x*").join("\n");
    const section = `## Part\n${"word **bold** `code` ".repeat(40)}\n\n${nested}\n\n`;
    const text = section.repeat(Math.ceil(1_000_000 / section.length));
    vi.useFakeTimers();
    const { container } = show(text);
    mountAllSlices();
    vi.useRealTimers();
    expect(container.querySelectorAll("[role=heading]").length).toBe(Math.ceil(1_000_000 / section.length));
    // jsdom is slow on a document this size; a shared, loaded machine needs more than the default.
  }, 60_000);
});
