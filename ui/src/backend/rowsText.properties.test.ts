// Properties of the rows message reader, which checks a message by a scan instead of parsing it:
// on any rows it reads what JSON.parse reads, and on any text it either declines or agrees with
// JSON.parse, so a message it takes is never one the page's JSON reader would read otherwise.
import fc from "fast-check";
import { describe, expect, test } from "vitest";
import { ParsedBatches, readRowsMessage } from "./rowsText";
import type { RowBatch } from "./types";

const envelope = (rowsJson: string, channel: number, index: number) =>
  `{"kind":"channel","channel":${channel},"message":{"event":"rows","data":{"index":${index},"rows":${rowsJson}}}}`;

const rowsOf = (batch: RowBatch) => Array.from({ length: batch.length }, (_, i) => batch.at(i));

const cell = fc.oneof(fc.string({ unit: "binary", maxLength: 12 }), fc.constantFrom("", "null", "],[", '"', "\\"), fc.constant(null));
const rows = fc.array(fc.array(cell, { maxLength: 5 }), { maxLength: 8 });
const counter = fc.oneof(fc.constantFrom(0, 1), fc.integer({ min: 0, max: 999_999_999_999_999 }));

// A written rows message with a few characters changed, inserted or removed.
const damaged = fc
  .tuple(rows, counter, fc.array(fc.tuple(fc.nat(), fc.constantFrom("", '"', "\\", ",", "[", "]", "n", "u", "0", "1", " ", "\u0001", "\\u00"), fc.nat(2)), { minLength: 1, maxLength: 3 }))
  .map(([r, channel, edits]) => {
    let text = envelope(JSON.stringify(r), channel, 1);
    for (const [at, insert, remove] of edits) {
      const position = at % (text.length + 1);
      text = text.slice(0, position) + insert + text.slice(position + remove);
    }
    return text;
  });

function parsedRows(text: string): unknown {
  try {
    const message = JSON.parse(text) as { message?: { data?: { rows?: unknown } } };
    return message.message?.data?.rows;
  } catch {
    return undefined;
  }
}

describe("rows messages read by a scan", () => {
  test("any rows read back as written", () => {
    fc.assert(
      fc.property(rows, counter, counter, (written, channel, index) => {
        const read = readRowsMessage(envelope(JSON.stringify(written), channel, index), new ParsedBatches(2));
        expect(read).not.toBeNull();
        expect(read!.channel).toBe(channel);
        const data = read!.message.data as { index: number; rows: RowBatch };
        expect(data.index).toBe(index);
        expect(rowsOf(data.rows)).toEqual(written);
      }),
      { numRuns: 1000 },
    );
  });

  test("a message it takes reads as JSON.parse reads it; any other is left to JSON.parse", () => {
    fc.assert(
      fc.property(fc.oneof(damaged, fc.string({ unit: "binary", maxLength: 60 })), (text) => {
        const read = readRowsMessage(text, new ParsedBatches(2));
        if (read === null) return;
        const expected = parsedRows(text);
        expect(expected, text).toBeDefined();
        expect(rowsOf((read.message.data as { rows: RowBatch }).rows)).toEqual(expected);
      }),
      { numRuns: 3000 },
    );
  });
});
