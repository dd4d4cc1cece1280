// Properties of the answer renderer on any text, weighted toward the marks it reads: it never
// throws, it draws only its own elements, and nothing it draws can follow a link or run script.
import { cleanup, fireEvent } from "@testing-library/react";
import fc from "fast-check";
import { afterEach, describe, expect, test, vi } from "vitest";
import type { ResultItem } from "../chat/results/resultItem";
import { renderWithBackend } from "../testing/renderWithBackend";
import { MarkdownView } from "./MarkdownView";

afterEach(cleanup);

// Pieces that start, end or break the dialect's constructs, and markup a hostile text would try.
const PIECES = [
  "*", "**", "_", "`", "```", "```sql\n", "```chart\n", "[", "]", "](", "(", ")", "|", "|---|", "\\|",
  "#", "## ", "- ", "1. ", "---", "\n", "\r\n", "\n\n", " ", "\t", "\u00a0", "a", "word", "é", "😀",
  "<script>alert(1)</script>", "<img src=x onerror=alert(1)>", "<a href='javascript:alert(1)'>x</a>",
  "javascript:alert(1)", "https://example.test/", "data:text/html,<b>x</b>", "&amp;", "&#x3C;", "\u0000",
  '{"type":"bar","x":"month","y":["total"]}', "{", "}", '"', "\ud800",
];

const markdownText = fc.oneof(
  { weight: 4, arbitrary: fc.array(fc.constantFrom(...PIECES), { maxLength: 60 }).map((parts) => parts.join("")) },
  { weight: 1, arbitrary: fc.string({ unit: "binary", maxLength: 200 }) },
);

// Everything the renderer and its chart cards may draw; anything else came from the input.
const ALLOWED = new Set([
  "div", "p", "span", "br", "code", "strong", "em", "hr", "table", "thead", "tbody", "tr", "th", "td", "pre",
  "button", "svg", "g", "path", "rect", "line", "circle", "text", "title", "polyline", "polygon", "tspan",
  "defs", "clippath", "ul", "li",
]);
const LINKING_ATTRIBUTES = ["href", "xlink:href", "src", "srcdoc", "action", "formaction"];

const item: ResultItem = {
  sql: "SELECT month, total FROM t",
  table: { columns: ["month", "total"], rows: [["Jan", "3"], ["Feb", "5"]], totalRows: 2 },
};

function render(text: string, withCharts: boolean) {
  const charts = withCharts ? { tables: [item], onShowTable: vi.fn() } : undefined;
  return renderWithBackend(<MarkdownView text={text} onOpenInEditor={vi.fn()} charts={charts} />).container;
}

describe("the answer renderer on any text", () => {
  test("never throws, draws only its own elements and nothing that links or runs script", () => {
    fc.assert(
      fc.property(markdownText, fc.boolean(), (text, withCharts) => {
        const container = render(text, withCharts);
        for (const element of container.querySelectorAll("*")) {
          expect(ALLOWED, `<${element.localName}> from ${JSON.stringify(text)}`).toContain(element.localName);
          for (const attribute of element.getAttributeNames()) {
            expect(attribute.startsWith("on"), attribute).toBe(false);
            expect(LINKING_ATTRIBUTES, attribute).not.toContain(attribute);
          }
        }
        cleanup();
      }),
      { numRuns: 300 },
    );
  });

  test("a link's target is shown, and clicking it follows nothing", () => {
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    const start = window.location.href;
    fc.assert(
      fc.property(
        fc.array(fc.constantFrom(...PIECES), { maxLength: 6 }).map((parts) => parts.join("")),
        fc.constantFrom("javascript:alert`1`", "https://example.test/a", "data:text/html,x", "file:///etc/passwd", "#top"),
        (label, url) => {
          const container = render(`see [${label.replace(/[[\]\r\n`]/g, "") || "x"}](${url}) now`, false);
          const links = container.querySelectorAll("[data-link-target]");
          expect(links).toHaveLength(1);
          expect(links[0].getAttribute("title")).toBe(url);
          fireEvent.click(links[0]);
          expect(window.location.href).toBe(start);
          cleanup();
        },
      ),
      { numRuns: 100 },
    );
    expect(open).not.toHaveBeenCalled();
    open.mockRestore();
  });
});
