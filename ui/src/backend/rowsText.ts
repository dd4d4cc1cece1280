import type { Cell, QueryEvent } from "./types";

// A run's row batches are most of what the page receives: a million rows come as about
// two thousand messages. Parsing each into arrays of strings costs more time than
// anything else the page does with them and keeps hundreds of bytes per row alive, so a
// rows message is only checked here, and its rows stay in the message's text. A batch
// is parsed when one of its rows is read, and only the few batches read last are kept
// parsed.
//
// Text that stays within Latin-1 is held by the script engine at a byte a character, as
// compact as it comes. Any other character makes the engine hold the whole text at two
// bytes a character, so such a batch is kept as its UTF-8 bytes instead and decoded when
// it is parsed.

/** The batches whose rows were read last; older ones drop their parsed rows. */
export class ParsedBatches {
  private readonly recent: PackedRows[] = [];

  constructor(private readonly limit = 16) {}

  /** Notes that `batch` holds parsed rows, dropping those of the oldest beyond the limit. */
  remember(batch: PackedRows): void {
    this.recent.push(batch);
    if (this.recent.length > this.limit) this.recent.shift()!.forget();
  }
}

// ArrayBuffer.prototype.transfer, where the engine has it: transferring to no length hands
// the old bytes back at once.
type TransferableBuffer = ArrayBufferLike & { transfer?(length: number): ArrayBuffer };

const utf8Encoder = new TextEncoder();
const utf8Decoder = new TextDecoder();

/** One batch's rows, read from the text of the message that brought them. */
export class PackedRows {
  readonly length: number;
  private parsed: (readonly Cell[])[] | null = null;
  // The JSON array of the rows: a slice of the message's text, or its UTF-8 bytes; null once
  // released.
  private json: string | Uint8Array | null;

  /**
   * `text.slice(from, to)` is the JSON array of the rows, which holds `length` rows; `beyondLatin1`
   * says whether it holds a character above U+00FF.
   */
  constructor(text: string, from: number, to: number, length: number, beyondLatin1: boolean, private readonly cache: ParsedBatches) {
    this.length = length;
    const json = text.slice(from, to);
    this.json = beyondLatin1 ? utf8Encoder.encode(json) : json;
  }

  /** Returns the row at `index`, or undefined outside 0..length-1. */
  at(index: number): readonly Cell[] | undefined {
    if (!(index >= 0 && index < this.length) || this.json === null) return undefined;
    if (this.parsed === null) {
      const json = typeof this.json === "string" ? this.json : utf8Decoder.decode(this.json);
      this.parsed = JSON.parse(json) as Cell[][];
      this.cache.remember(this);
    }
    return this.parsed[index];
  }

  /** Drops the parsed rows; the next read parses the text again. */
  forget(): void {
    this.parsed = null;
  }

  /**
   * Lets go of the rows for good; they read as missing from then on. Bytes go back at once
   * where the engine can transfer a buffer, rather than when its collector next runs, which
   * may be only after most of a next result of the same size has arrived.
   */
  release(): void {
    if (this.json !== null && typeof this.json !== "string") (this.json.buffer as TransferableBuffer).transfer?.(0);
    this.json = null;
    this.parsed = null;
  }
}

// Counters as JSON writes them: no leading zero, which JSON.parse would refuse.
const ROWS_HEAD = /^\{"kind":"channel","channel":(0|[1-9]\d{0,14}),"message":\{"event":"rows","data":\{"index":(0|[1-9]\d{0,14}),"rows":\[/;
const ROWS_TAIL = "]}}}";

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const OPEN = 0x5b;
const CLOSE = 0x5d;
const LETTER_N = 0x6e;
const LETTER_U = 0x75;
// The characters that may follow a backslash in a JSON string, u aside.
const SIMPLE_ESCAPES = new Set([0x22, 0x5c, 0x2f, 0x62, 0x66, 0x6e, 0x72, 0x74]);

function isHex(code: number): boolean {
  return (code >= 0x30 && code <= 0x39) || (code >= 0x41 && code <= 0x46) || (code >= 0x61 && code <= 0x66);
}

// What a scan of a message has met: whether any character lies above U+00FF.
interface Scan {
  beyondLatin1: boolean;
}

// Returns the position after the JSON string whose opening quote is at `at`, or -1.
function skipString(text: string, at: number, scan: Scan): number {
  let i = at + 1;
  for (;;) {
    const code = text.charCodeAt(i);
    if (code > 0xff) scan.beyondLatin1 = true;
    if (code === QUOTE) return i + 1;
    if (code === BACKSLASH) {
      const escaped = text.charCodeAt(i + 1);
      if (escaped === LETTER_U) {
        for (let k = 2; k < 6; k++) if (!isHex(text.charCodeAt(i + k))) return -1;
        i += 6;
      } else if (SIMPLE_ESCAPES.has(escaped)) {
        i += 2;
      } else {
        return -1;
      }
    } else if (!(code >= 0x20)) {
      // A control character, or the end of the text (NaN).
      return -1;
    } else if (code >= 0xd800 && code <= 0xdfff) {
      // Only a pair stands for a character: a lone surrogate has no UTF-8 form, and the
      // shell never sends one, so such a message is left to the general parser.
      const low = text.charCodeAt(i + 1);
      if (code > 0xdbff || !(low >= 0xdc00 && low <= 0xdfff)) return -1;
      i += 2;
    } else {
      i++;
    }
  }
}

// Looking at every character from script costs more than anything else the page does with a
// batch. Most messages (numbers, dates, hashes) hold no backslash, no control character and
// none beyond Latin-1, which two of the engine's own searches show; there a string ends at the
// next quote, found by a third. Other messages are looked at character by character, which
// measured faster than jumping from escape to escape.
const CONTROL_OR_BEYOND_LATIN1 = /[^\x20-\xff]/;

function skipPlainString(text: string, at: number): number {
  const quote = text.indexOf('"', at + 1);
  return quote < 0 ? -1 : quote + 1;
}

// Returns the number of rows in the array of rows opening at `at` and the position after it,
// or null unless it is an array of arrays of strings and nulls.
function scanRows(text: string, at: number, skip: (text: string, at: number) => number): { count: number; end: number } | null {
  let i = at + 1;
  let count = 0;
  if (text.charCodeAt(i) === CLOSE) return { count, end: i + 1 };
  for (;;) {
    if (text.charCodeAt(i) !== OPEN) return null;
    i++;
    if (text.charCodeAt(i) === CLOSE) {
      i++;
    } else {
      for (;;) {
        const code = text.charCodeAt(i);
        if (code === QUOTE) {
          i = skip(text, i);
          if (i < 0) return null;
        } else if (code === LETTER_N && text.startsWith("null", i)) {
          i += 4;
        } else {
          return null;
        }
        const next = text.charCodeAt(i++);
        if (next === CLOSE) break;
        if (next !== COMMA) return null;
      }
    }
    count++;
    const next = text.charCodeAt(i++);
    if (next === CLOSE) return { count, end: i };
    if (next !== COMMA) return null;
  }
}

// The rows from `at` with whether they hold a character beyond Latin-1, or null as above.
function scanMessageRows(text: string, at: number): { count: number; end: number; beyondLatin1: boolean } | null {
  if (text.indexOf("\\", at) < 0 && !CONTROL_OR_BEYOND_LATIN1.test(text)) {
    const rows = scanRows(text, at, skipPlainString);
    return rows && { ...rows, beyondLatin1: false };
  }
  const scan: Scan = { beyondLatin1: false };
  const rows = scanRows(text, at, (t, i) => skipString(t, i, scan));
  return rows && { ...rows, beyondLatin1: scan.beyondLatin1 };
}

/**
 * Reads a channel message carrying a `rows` event without parsing its rows: returns the
 * channel and the event, whose rows are read from `text` when asked for, or null when
 * `text` is not such a message in the exact form the shell writes (the caller then parses
 * it as any other message).
 */
export function readRowsMessage(
  text: string,
  cache: ParsedBatches,
): { channel: number; message: QueryEvent } | null {
  const head = ROWS_HEAD.exec(text);
  if (!head) return null;
  const from = head[0].length - 1;
  const rows = scanMessageRows(text, from);
  if (!rows || rows.end !== text.length - ROWS_TAIL.length + 1 || !text.endsWith(ROWS_TAIL)) return null;
  const batch = new PackedRows(text, from, rows.end, rows.count, rows.beyondLatin1, cache);
  return {
    channel: Number(head[1]),
    message: { event: "rows", data: { index: Number(head[2]), rows: batch } },
  };
}
