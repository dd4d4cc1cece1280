import { ParsedBatches, PackedRows } from "./rowsText";
const ROWS_HEAD = /^\{"kind":"channel","channel":(0|[1-9]\d{0,14}),"message":\{"event":"rows","data":\{"index":(0|[1-9]\d{0,14}),"rows":\[/;
const ROWS_TAIL = "]}}}";
const QUOTE = 0x22, BACKSLASH = 0x5c, COMMA = 0x2c, OPEN = 0x5b, CLOSE = 0x5d, LETTER_N = 0x6e, LETTER_U = 0x75;
const SIMPLE_ESCAPES = new Set([0x22, 0x5c, 0x2f, 0x62, 0x66, 0x6e, 0x72, 0x74]);
function isHex(code: number): boolean {
  return (code >= 0x30 && code <= 0x39) || (code >= 0x41 && code <= 0x46) || (code >= 0x61 && code <= 0x66);
}
class Scanner {
  beyondLatin1 = false;
  constructor(private readonly text: string) {}
  skipString(at: number): number {
    const text = this.text;
    let i = at + 1;
    for (;;) {
      const code = text.charCodeAt(i);
      if (code > QUOTE && code !== BACKSLASH && code <= 0xff) { i++; continue; }
      if (code === QUOTE) return i + 1;
      if (code === BACKSLASH) {
        const escaped = text.charCodeAt(i + 1);
        if (escaped === LETTER_U) {
          for (let k = 2; k < 6; k++) if (!isHex(text.charCodeAt(i + k))) return -1;
          i += 6;
        } else if (SIMPLE_ESCAPES.has(escaped)) {
          i += 2;
        } else return -1;
      } else if (code >= 0x20 && code <= 0xff) {
        i++;
      } else if (code > 0xff) {
        this.beyondLatin1 = true;
        if (code >= 0xd800 && code <= 0xdfff) {
          const low = text.charCodeAt(i + 1);
          if (code > 0xdbff || !(low >= 0xdc00 && low <= 0xdfff)) return -1;
          i += 2;
        } else i++;
      } else return -1;
    }
  }
  scanRows(at: number): { count: number; end: number } | null {
    const text = this.text;
    let i = at + 1;
    let count = 0;
    if (text.charCodeAt(i) === CLOSE) return { count, end: i + 1 };
    for (;;) {
      if (text.charCodeAt(i) !== OPEN) return null;
      i++;
      if (text.charCodeAt(i) === CLOSE) i++;
      else {
        for (;;) {
          const code = text.charCodeAt(i);
          if (code === QUOTE) { i = this.skipString(i); if (i < 0) return null; }
          else if (code === LETTER_N && text.startsWith("null", i)) i += 4;
          else return null;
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
}
export function readRowsMessage(text: string, cache: ParsedBatches) {
  const head = ROWS_HEAD.exec(text);
  if (!head) return null;
  if (!text.endsWith(ROWS_TAIL)) return null;
  const from = head[0].length - 1;
  const scanner = new Scanner(text);
  const rows = scanner.scanRows(from);
  if (!rows || rows.end !== text.length - ROWS_TAIL.length + 1) return null;
  return new PackedRows(text, from, rows.end, rows.count, scanner.beyondLatin1, cache);
}
