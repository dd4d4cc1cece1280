import { describe, expect, it, vi } from "vitest";
import { PackedRows, ParsedBatches, readRowsMessage } from "./rowsText";
import type { RowBatch } from "./types";

const envelope = (rowsJson: string, channel = 7, index = 2) =>
  `{"kind":"channel","channel":${channel},"message":{"event":"rows","data":{"index":${index},"rows":${rowsJson}}}}`;

const rowsOf = (batch: RowBatch) => Array.from({ length: batch.length }, (_, i) => batch.at(i));

describe("rows messages read from their text", () => {
  it.each<[string, unknown[][]]>([
    ["no rows", []],
    ["an empty row", [[]]],
    ["strings and nulls", [["1", null, "x"], [null, "", "two words"]]],
    ["escapes, quotes, brackets and commas inside cells", [['a"b', "c\\d", "[1,2]", "e\nf\u0001", "\u00e9\u2603\ud83d\ude00", "],[", "null"]]],
  ])("%s: the rows equal what JSON.parse gives", (_name, rows) => {
    const read = readRowsMessage(envelope(JSON.stringify(rows)), new ParsedBatches());
    expect(read).not.toBeNull();
    expect(read!.channel).toBe(7);
    expect(read!.message.event).toBe("rows");
    const data = read!.message.data as { index: number; rows: RowBatch };
    expect(data.index).toBe(2);
    expect(data.rows.length).toBe(rows.length);
    expect(rowsOf(data.rows)).toEqual(rows);
    expect([data.rows.at(-1), data.rows.at(rows.length)]).toEqual([undefined, undefined]);
  });

  it.each([
    ["another event", `{"kind":"channel","channel":1,"message":{"event":"columns","data":{"index":0,"columns":["a"]}}}`],
    ["a reply", `{"kind":"reply","id":1,"ok":true,"value":null}`],
    ["members in another order", `{"kind":"channel","message":{"event":"rows","data":{"index":0,"rows":[]}},"channel":1}`],
    ["spaces", envelope(`[["a"], ["b"]]`)],
    ["a channel with a leading zero", `{"kind":"channel","channel":07,"message":{"event":"rows","data":{"index":0,"rows":[]}}}`],
    ["an index with a leading zero", `{"kind":"channel","channel":7,"message":{"event":"rows","data":{"index":00,"rows":[]}}}`],
    ["a number cell", envelope(`[["a",1]]`)],
    ["a nested array", envelope(`[["a",["b"]]]`)],
    ["a row that is not an array", envelope(`["a"]`)],
    ["a bad escape", envelope(`[["a\\qb"]]`)],
    ["a short unicode escape", envelope(`[["\\u12"]]`)],
    ["a unicode escape whose digits are not hexadecimal", envelope(`[["\\u12zz"]]`)],
    ["a raw control character", envelope(`[["a\u0001"]]`)],
    ["a lone low surrogate", envelope(`[["a\udc00"]]`)],
    ["a high surrogate without its low one", envelope(`[["\ud83dx"]]`)],
    ["an unterminated string", `{"kind":"channel","channel":1,"message":{"event":"rows","data":{"index":0,"rows":[["a`],
    ["a trailing comma", envelope(`[["a"],]`)],
    ["text after the message", envelope(`[["a"]]`) + " "],
    ["a missing brace", envelope(`[["a"]]`).slice(0, -1)],
  ])("%s is left to the general parser", (_name, text) => {
    expect(readRowsMessage(text, new ParsedBatches())).toBeNull();
  });

  it.each<[string, unknown[][], "text" | "bytes"]>([
    ["rows within Latin-1 stay text", [["café", null, "ÿ"]], "text"],
    ["rows beyond Latin-1 are kept as UTF-8 bytes", [["Привет", "東京", "😀", null]], "bytes"],
    ["one character beyond Latin-1 in the last cell is enough", [["a"], ["b", "ā"]], "bytes"],
  ])("%s, and read back the same", (_name, rows, kept) => {
    const read = readRowsMessage(envelope(JSON.stringify(rows)), new ParsedBatches());
    const batch = (read!.message.data as { rows: RowBatch }).rows;
    expect(typeof (batch as unknown as { json: unknown }).json === "string" ? "text" : "bytes").toBe(kept);
    expect(rowsOf(batch)).toEqual(rows);
  });

  it("rows with every character beyond ASCII escaped, as the shell writes them, stay text and read back the same", () => {
    const rows = [["Grüße", "Привет", null], ["東京 😀", "ÿ"]];
    const ascii = JSON.stringify(rows).replace(/[\u0080-\uffff]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, "0")}`);
    const read = readRowsMessage(envelope(ascii), new ParsedBatches());
    const batch = (read!.message.data as { rows: RowBatch }).rows;
    expect(typeof (batch as unknown as { json: unknown }).json).toBe("string");
    expect(rowsOf(batch)).toEqual(rows);
  });

  it.each<[string, unknown[][], number[][]]>([
    ["text", [["a"], ["b"]], []],
    ["UTF-8 bytes", [["東京"], ["b"]], [[0]]],
  ])("a released batch kept as %s reads as missing, its bytes handed back at once", (_name, rows, bytesHandedBack) => {
    // Node's engine may lack ArrayBuffer.prototype.transfer, which WebKit's has; the encoder's
    // buffers may come from another realm than the test's.
    const prototype = Object.getPrototypeOf(new TextEncoder().encode("").buffer) as object;
    const had = Object.getOwnPropertyDescriptor(prototype, "transfer");
    const transfer = vi.fn();
    Object.defineProperty(prototype, "transfer", { value: transfer, configurable: true, writable: true });
    try {
      const batch = (readRowsMessage(envelope(JSON.stringify(rows)), new ParsedBatches())!.message.data as { rows: RowBatch }).rows as PackedRows;
      expect(batch.at(0)).toEqual(rows[0]);
      batch.release();
      expect([batch.at(0), batch.at(1)]).toEqual([undefined, undefined]);
      expect(transfer.mock.calls).toEqual(bytesHandedBack);
    } finally {
      if (had) Object.defineProperty(prototype, "transfer", had);
      else delete (prototype as { transfer?: unknown }).transfer;
    }
  });

  it("keeps only the batches read last parsed, and reads a dropped one again", () => {
    const cache = new ParsedBatches(2);
    const batches = ["a", "b", "c"].map(
      (cell) => (readRowsMessage(envelope(JSON.stringify([[cell], [cell + "2"]])), cache)!.message.data as { rows: RowBatch }).rows,
    );
    const parsed = (batch: RowBatch) => (batch as unknown as { parsed: unknown }).parsed !== null;
    const first = batches[0].at(0);
    expect(batches[0].at(1)).toEqual(["a2"]);
    batches[1].at(0);
    batches[2].at(0);
    expect(batches.map(parsed)).toEqual([false, true, true]);
    expect(batches[0].at(0)).toEqual(first);
  });
});
