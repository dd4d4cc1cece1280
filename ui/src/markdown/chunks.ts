// A blank line resets every block rule of the dialect (it closes a paragraph and ends a list or a
// table), so a text parses the same whole or as its blank-line-separated chunks. Parsing per chunk
// lets a growing answer re-read only its last chunk.

/**
 * Returns the runs of non-blank lines of a text, each joined by line feeds: what the chunks of a
 * text are, read whole. `chunkGrowingText` gives the same while a text grows.
 */
export function splitAtBlankLines(text: string): string[] {
  const chunks: string[] = [];
  let current: string[] = [];
  for (const line of text.replace(/\r\n?/g, "\n").split("\n")) {
    if (BLANK.test(line)) {
      if (current.length > 0) chunks.push(current.join("\n"));
      current = [];
    } else {
      current.push(line);
    }
  }
  if (current.length > 0) chunks.push(current.join("\n"));
  return chunks;
}

/**
 * The chunks of a text that has been split, and the place after its last blank line that ends
 * with a line feed: what lies before it is never read again while the text grows.
 */
export interface ChunkedText {
  readonly text: string;
  /** The chunks that end before `settled` (the same strings from one call to the next). */
  readonly settledChunks: readonly string[];
  /** Just after a line feed that ends a blank line; 0 when there is none. */
  readonly settled: number;
  /** Every chunk of `text`. */
  readonly chunks: readonly string[];
}

const BLANK = /^\s*$/;
const LINE_END = /\r\n?|\n/g;

/**
 * Splits `text` into chunks, going on from `previous` when `text` extends the text it split: only
 * what follows its last settled blank line is read again.
 */
export function chunkGrowingText(previous: ChunkedText | null, text: string): ChunkedText {
  if (previous !== null && previous.text === text) return previous;
  const resumed = previous !== null && text.length >= previous.text.length && text.startsWith(previous.text);
  const settledChunks: string[] = resumed ? [...previous.settledChunks] : [];
  let settled = resumed ? previous.settled : 0;
  const unsettled: string[] = [];
  let current: string[] = [];
  for (let at = settled; at < text.length; ) {
    // A line ends at LF, CR LF or a lone CR, as the block parser reads them; a native search finds
    // the end of a long line far sooner than a loop over its characters.
    LINE_END.lastIndex = at;
    const found = LINE_END.exec(text);
    const end = found === null ? text.length : found.index;
    const next = found === null ? text.length : end + found[0].length;
    const line = text.slice(at, end);
    if (BLANK.test(line)) {
      if (current.length > 0) unsettled.push(current.join("\n"));
      current = [];
      // Settled only after a line feed: a CR at the end may yet be the first half of a CR LF.
      if (text[next - 1] === "\n" && next > end) {
        settledChunks.push(...unsettled);
        unsettled.length = 0;
        settled = next;
      }
    } else {
      current.push(line);
    }
    at = next;
  }
  if (current.length > 0) unsettled.push(current.join("\n"));
  return { text, settledChunks, settled, chunks: [...settledChunks, ...unsettled] };
}
