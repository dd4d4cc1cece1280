// Finding the statement under the cursor. Every semicolon splits, also one inside
// a string or comment: this is a quick editor gesture, not the backend's splitter.

export interface StatementSegment {
  /** The whole segment between the surrounding semicolons. */
  statement: string;
  /** The part of the segment from its start up to the position. */
  before: string;
  /** Offset of the segment's first character in the text. */
  start: number;
}

/** Returns the semicolon-bounded segment that holds `pos`; never fails. */
export function statementSegment(text: string, pos: number): StatementSegment {
  const at = Math.max(0, Math.min(pos, text.length));
  const start = text.lastIndexOf(";", at - 1) + 1;
  const endSemicolon = text.indexOf(";", at);
  const end = endSemicolon < 0 ? text.length : endSemicolon;
  return { statement: text.slice(start, end), before: text.slice(start, at), start };
}

/** Returns the trimmed statement that Mod-Shift-Enter runs for a cursor at `pos` (may be empty). */
export function currentStatement(text: string, pos: number): string {
  const segment = statementSegment(text, pos);
  const trimmed = segment.statement.trim();
  if (trimmed !== "" && (/\S/.test(segment.before) || /[\r\n]/.test(segment.before))) return trimmed;
  for (let i = Math.min(pos, text.length) - 1; i >= 0; i--) {
    const ch = text[i];
    if (ch !== ";" && /\S/.test(ch)) return statementSegment(text, i).statement.trim();
  }
  return trimmed;
}
