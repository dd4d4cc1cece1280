// Splits an answer at its code fences. Written with indexOf rather than one regular expression so
// that a megabyte of backticks costs one pass, never a backtracking search per candidate.

/** One piece of an answer: text between fences, or the body of a fence. */
export type AnswerSegment =
  | { kind: "text"; text: string }
  | { kind: "code"; language: string; code: string; open?: true };

const FENCE = "```";
const TAG_CHAR = /[A-Za-z0-9_+-]/;

/** Returns the index after a fence tag that starts at `from`. */
function tagEnd(text: string, from: number): number {
  let i = from;
  while (i < text.length && TAG_CHAR.test(text[i])) i++;
  return i;
}

/** Returns where the body starts when the backticks at `at` open a fence line, else -1. */
function bodyStart(text: string, at: number): number {
  let i = tagEnd(text, at + 3);
  while (text[i] === " " || text[i] === "\t") i++;
  if (text[i] === "\n") return i + 1;
  if (text[i] === "\r" && text[i + 1] === "\n") return i + 2;
  return -1;
}

/** Drops the one line break that stands just before closing backticks. */
function withoutFinalBreak(body: string): string {
  if (body.endsWith("\r\n")) return body.slice(0, -2);
  if (body.endsWith("\n")) return body.slice(0, -1);
  return body;
}

function pushText(segments: AnswerSegment[], piece: string) {
  const text = piece.trim();
  if (text !== "") segments.push({ kind: "text", text });
}

/** Finds the unfinished fence in `rest` (text after the last closed fence), or null. */
function openFence(text: string, from: number): { at: number; language: string; code: string } | null {
  for (let at = text.indexOf(FENCE, from); at !== -1; at = text.indexOf(FENCE, at + 1)) {
    const end = tagEnd(text, at + 3);
    const language = text.slice(at + 3, end).toLowerCase();
    if (end === text.length) return { at, language, code: "" };
    const start = bodyStart(text, at);
    if (start !== -1) return { at, language, code: text.slice(start) };
  }
  return null;
}

/**
 * The fences of a text that has been split, and where the search for the next one starts. What
 * lies before `position` is never read again: closed fences are found from the start, each search
 * beginning where the last fence closed, so text added at the end cannot change them.
 */
export interface SplitText {
  readonly text: string;
  /** The segments before `position`: text pieces and closed fences. */
  readonly closed: readonly AnswerSegment[];
  /** Where the closed fences end. */
  readonly position: number;
  /** Every segment of `text`: the closed ones (the same objects) and what follows them. */
  readonly segments: readonly AnswerSegment[];
}

/**
 * Splits `text`, going on from `previous` when `text` extends the text it split: only what follows
 * its last closed fence is read again, and its segments are kept as they were.
 */
export function splitGrowingText(previous: SplitText | null, text: string): SplitText {
  const resumed = previous !== null && text.length >= previous.text.length && text.startsWith(previous.text);
  const closed: AnswerSegment[] = resumed ? [...previous.closed] : [];
  let position = resumed ? previous.position : 0;
  for (let at = text.indexOf(FENCE, position); at !== -1; at = text.indexOf(FENCE, at + 1)) {
    const start = bodyStart(text, at);
    if (start === -1) continue;
    const close = text.indexOf(FENCE, start);
    // No backticks left at all: no later fence can close either.
    if (close === -1) break;
    pushText(closed, text.slice(position, at));
    const language = text.slice(at + 3, tagEnd(text, at + 3)).toLowerCase();
    closed.push({ kind: "code", language, code: withoutFinalBreak(text.slice(start, close)) });
    position = close + 3;
    at = position - 1;
  }
  const segments = [...closed];
  const open = openFence(text, position);
  if (open === null) {
    pushText(segments, text.slice(position));
  } else {
    pushText(segments, text.slice(position, open.at));
    segments.push({ kind: "code", language: open.language, code: open.code, open: true });
  }
  return { text, closed, position, segments };
}

/**
 * The segments of a finished text: no more backticks can come, so a fence still open at its end is
 * taken as closed there (its final line break dropped, as before closing backticks).
 */
export function closeOpenFence(segments: readonly AnswerSegment[]): readonly AnswerSegment[] {
  const last = segments.at(-1);
  if (last?.kind !== "code" || !last.open) return segments;
  return [...segments.slice(0, -1), { kind: "code", language: last.language, code: withoutFinalBreak(last.code) }];
}

/**
 * Returns the text's segments in order: trimmed text pieces and fence bodies. While the text may
 * still grow, a fence left open at its end is marked `open`; once it is `finished`, it is closed.
 */
export function splitFencedBlocks(text: string, finished = false): AnswerSegment[] {
  const segments = splitGrowingText(null, text).segments;
  return [...(finished ? closeOpenFence(segments) : segments)];
}

const SQL_LANGUAGES = new Set(["sql", "vrl", "vorlane"]);
const SQL_START = /^\s*(?:select|insert|update|delete|replace|exec|show|describe|registry|with)(?![\p{L}\p{N}_])/iu;

/** Returns whether a segment is shown as a SQL box with an "Open in editor" button. */
export function isSqlBlock(segment: AnswerSegment): boolean {
  if (segment.kind !== "code") return false;
  if (SQL_LANGUAGES.has(segment.language)) return true;
  return segment.language === "" && SQL_START.test(segment.code);
}

/** Returns whether the text holds a chart fence, finished or not. */
export function hasChartFence(text: string): boolean {
  // Asked on every piece of a streaming answer: a text whose backticks are never followed by the
  // tag is settled by a quick search, without splitting it.
  let at = text.indexOf(FENCE);
  while (at !== -1 && text.slice(at + 3, at + 8).toLowerCase() !== "chart") at = text.indexOf(FENCE, at + 1);
  if (at === -1) return false;
  return splitFencedBlocks(text).some((segment) => segment.kind === "code" && segment.language === "chart");
}
