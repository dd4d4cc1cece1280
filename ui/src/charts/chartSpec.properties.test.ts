// Properties of the chart block reader on any text and any JSON: it never throws, it refuses with
// one of its own messages, and what it accepts is a spec the chart can be drawn from.
import fc from "fast-check";
import { describe, expect, test } from "vitest";
import { MAX_BLOCK_ROWS, parseChartSpec, SPEC_MESSAGES } from "./chartSpec";

const MESSAGES = Object.values(SPEC_MESSAGES) as string[];
const TYPES = ["bar", "line", "area", "pie", "scatter", "table"];

const name = fc.oneof(fc.constantFrom("month", " total ", "", "  ", "x", "constructor", "__proto__"), fc.string({ maxLength: 6 }));
const cellValue = fc.oneof(fc.string({ maxLength: 6 }), fc.integer(), fc.constant(null), fc.boolean(), fc.jsonValue({ maxDepth: 2 }));

// Objects shaped like chart blocks, each member sometimes of the wrong kind.
const chartObject = fc.record(
  {
    type: fc.oneof(fc.constantFrom("bar", "Column", " pie ", "doughnut", "table", "scatter", "radar", ""), fc.jsonValue({ maxDepth: 1 })),
    x: fc.oneof(name, fc.jsonValue({ maxDepth: 1 })),
    y: fc.oneof(name, fc.array(name, { maxLength: 3 }), fc.jsonValue({ maxDepth: 1 })),
    columns: fc.oneof(fc.array(name, { maxLength: 3 }), fc.jsonValue({ maxDepth: 1 })),
    data: fc.oneof(
      fc.array(fc.dictionary(name, cellValue, { maxKeys: 4 }), { maxLength: 6 }),
      fc.record({ columns: fc.array(name, { maxLength: 3 }), rows: fc.array(fc.array(cellValue, { maxLength: 4 }), { maxLength: 6 }) }),
      fc.jsonValue({ maxDepth: 2 }),
    ),
    title: fc.oneof(name, fc.jsonValue({ maxDepth: 1 })),
    series: name,
    stacked: fc.jsonValue({ maxDepth: 0 }),
    horizontal: fc.boolean(),
  },
  { requiredKeys: [] },
);

const blockText = fc.oneof(
  chartObject.map((object) => JSON.stringify(object)),
  fc.jsonValue().map((value) => JSON.stringify(value)),
  fc.string({ unit: "binary", maxLength: 80 }),
);

describe("the chart block reader", () => {
  test("never throws, and refuses only with its own messages", () => {
    fc.assert(
      fc.property(blockText, (text) => {
        const read = parseChartSpec(text);
        if (!read.ok) expect(MESSAGES).toContain(read.message);
      }),
      { numRuns: 2000 },
    );
  });

  test("an accepted spec can be drawn: a known type, named columns, and rows as wide as their columns", () => {
    fc.assert(
      fc.property(chartObject, (object) => {
        const read = parseChartSpec(JSON.stringify(object));
        if (!read.ok) return;
        const spec = read.value;
        expect(TYPES).toContain(spec.type);
        for (const column of [...spec.y, ...(spec.columns ?? [])]) expect(column.trim()).toBe(column);
        for (const column of [...spec.y, ...(spec.columns ?? [])]) expect(column).not.toBe("");
        if (spec.type !== "table") {
          expect(spec.x).not.toBeNull();
          expect(spec.y.length).toBeGreaterThan(0);
        }
        if (spec.data) {
          expect(spec.data.rows.length).toBeLessThanOrEqual(MAX_BLOCK_ROWS);
          for (const row of spec.data.rows) {
            expect(row).toHaveLength(spec.data.columns.length);
            for (const cell of row) expect(cell === null || typeof cell === "string").toBe(true);
          }
        }
      }),
      { numRuns: 2000 },
    );
  });
});
