// A blank line resets every block rule of the dialect (it closes a paragraph and ends a list or a
// table), so a text parses the same whole or as its blank-line-separated chunks. Parsing per chunk
// lets a growing answer re-read only its last chunk.

/** Returns the runs of non-blank lines of a text, each joined by line feeds. */
export function splitAtBlankLines(text: string): string[] {
  const chunks: string[] = [];
  let current: string[] = [];
  for (const line of text.replace(/\r\n?/g, "\n").split("\n")) {
    if (/^\s*$/.test(line)) {
      if (current.length > 0) chunks.push(current.join("\n"));
      current = [];
    } else {
      current.push(line);
    }
  }
  if (current.length > 0) chunks.push(current.join("\n"));
  return chunks;
}
