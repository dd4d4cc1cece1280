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

// Written the way a shell (or a faulty one) might write a cell: escapes of every kind, broken ones,
// backslash runs, quotes and separators inside or outside the string, raw control characters,
// characters beyond Latin-1 and surrogates alone or in pairs.
const piece = fc.oneof(
  {
    weight: 6,
    arbitrary: fc.constantFrom(
      "a", "ÿ", "é", "\u007f", "ā", "東", "😀", " ", '\\"', "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t",
      "\\u00e9", "\\uD83D", "\\\\\\\\", "],[", '","', "null", ",", "[", "]",
    ),
  },
  { weight: 1, arbitrary: fc.constantFrom("\ud83d", "\ude00", "\t", "\u0001", "\u001f", '"', "\\u12", "\\uzzzz", "\\x", "\\") },
);
const token = fc.oneof(
  { weight: 1, arbitrary: fc.constantFrom("null", "nul", "1", "", '"') },
  { weight: 6, arbitrary: fc.array(piece, { maxLength: 8 }).map((pieces) => `"${pieces.join("")}"`) },
);
const separator = fc.oneof({ weight: 12, arbitrary: fc.constant(",") }, { weight: 1, arbitrary: fc.constantFrom("", " ", ",,", "],[", "\n") });
const rowText = fc
  .tuple(fc.array(token, { maxLength: 5 }), separator)
  .map(([cells, between]) => `[${cells.join(between)}]`);
const adversarial = fc
  .tuple(fc.array(rowText, { maxLength: 6 }), separator, counter, counter)
  .map(([written, between, channel, index]) => envelope(`[${written.join(between)}]`, channel, index));

// Whether the reader must take `text`, decided by JSON.parse: the envelope exactly as the shell
// writes it, the rows an array of arrays of strings and nulls written without spaces, and no
// surrogate outside a pair (the shell never writes one; such text is left to the general parser).
function takenByJsonParse(text: string): boolean {
  let message: { channel?: unknown; message?: { event?: unknown; data?: { index?: unknown } } };
  try {
    message = JSON.parse(text);
  } catch {
    return false;
  }
  const counterOk = (n: unknown) => typeof n === "number" && Number.isInteger(n) && n >= 0 && n < 1e15;
  const data = message.message?.data;
  if (message.message?.event !== "rows" || !counterOk(message.channel) || !counterOk(data?.index)) return false;
  const head = `{"kind":"channel","channel":${message.channel},"message":{"event":"rows","data":{"index":${data!.index},"rows":`;
  if (!text.startsWith(head) || !text.endsWith("}}}")) return false;
  const body = text.slice(head.length, text.length - 3);
  let rows: unknown;
  try {
    rows = JSON.parse(body);
  } catch {
    return false;
  }
  const cellsOk = Array.isArray(rows) && rows.every((row) => Array.isArray(row) && row.every((c) => c === null || typeof c === "string"));
  const outsideStrings = body.replace(/"(?:[^"\\]|\\.)*"/g, "");
  const loneSurrogate = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;
  return cellsOk && !/[ \t\n\r]/.test(outsideStrings) && !loneSurrogate.test(body);
}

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

  test("on adversarial cells it takes exactly what JSON.parse says it must, and reads it the same", () => {
    fc.assert(
      fc.property(fc.oneof(adversarial, damaged), (text) => {
        const read = readRowsMessage(text, new ParsedBatches(2));
        expect(read !== null, text).toBe(takenByJsonParse(text));
        if (read) expect(rowsOf((read.message.data as { rows: RowBatch }).rows)).toEqual(parsedRows(text));
      }),
      { numRuns: 5000 },
    );
  });
});
