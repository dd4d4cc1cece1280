// The inline part of the answer dialect: code spans, strong, emphasis and links, nothing else.
// Every search for a closing mark goes forward only and is remembered, so a hostile line of a
// megabyte of unclosed marks is read in linear time rather than one scan per opening mark.

export type InlineNode =
  | { kind: "text"; text: string }
  | { kind: "code"; text: string }
  | { kind: "strong"; children: InlineNode[] }
  | { kind: "em"; children: InlineNode[] }
  | { kind: "link"; children: InlineNode[]; url: string };

/** Marks nested deeper than this are shown as text; real answers never come near it. */
const MAX_DEPTH = 24;

const WORD = /[\p{L}\p{Nd}_]/u;
const SPACE = /\s/;
const isWord = (ch: string | undefined) => ch !== undefined && WORD.test(ch);
const isSpace = (ch: string | undefined) => ch !== undefined && SPACE.test(ch);

/** Returns a finder for the first index >= from where `matches` holds, for ascending `from` values. */
function forwardFinder(length: number, matches: (i: number) => boolean): (from: number) => number {
  let searchedFrom = Infinity;
  let found = -1;
  return (from) => {
    if (from >= searchedFrom && (found === -1 || from <= found)) return found;
    let i = from;
    while (i < length && !matches(i)) i++;
    searchedFrom = from;
    found = i < length ? i : -1;
    return found;
  };
}

/**
 * Returns, for each start index, where an emphasis of `mark` would close when its search starts
 * there (-1 for none). Filled right to left: a passed-over mark sends the search two on.
 */
function emphasisClosings(text: string, mark: string): Int32Array {
  const closing = new Int32Array(text.length + 2).fill(-1);
  for (let p = text.length - 1; p >= 1; p--) {
    if (text[p] === mark && !isSpace(text[p - 1])) {
      const next = text[p + 1];
      closing[p] = isWord(next) || next === mark ? closing[p + 2] : p;
    } else {
      closing[p] = closing[p + 1];
    }
  }
  return closing;
}

type Found = { node: InlineNode; end: number } | null;

class InlineScanner {
  private readonly backtick: (from: number) => number;
  private readonly strongClose: (from: number) => number;
  private readonly linkMiddle: (from: number) => number;
  private readonly linkEnd: (from: number) => number;
  private readonly emClosings = new Map<string, Int32Array>();

  constructor(
    private readonly text: string,
    private readonly depth: number,
  ) {
    const n = text.length;
    this.backtick = forwardFinder(n, (i) => text[i] === "`");
    this.strongClose = forwardFinder(n, (i) => text[i] === "*" && text[i + 1] === "*" && !isSpace(text[i - 1]));
    this.linkMiddle = forwardFinder(n, (i) => text[i] === "]" && text[i + 1] === "(");
    this.linkEnd = forwardFinder(n, (i) => text[i] === ")");
  }

  run(): InlineNode[] {
    const { text } = this;
    const nodes: InlineNode[] = [];
    let plainFrom = 0;
    let i = 0;
    while (i < text.length) {
      const found = this.depth < MAX_DEPTH ? this.construct(i) : null;
      if (found === null) {
        i += 1;
        continue;
      }
      if (plainFrom < i) nodes.push({ kind: "text", text: text.slice(plainFrom, i) });
      nodes.push(found.node);
      i = found.end;
      plainFrom = i;
    }
    if (plainFrom < text.length) nodes.push({ kind: "text", text: text.slice(plainFrom) });
    return nodes;
  }

  /** Returns the construct starting at `i` and the index after it, or null for a plain character. */
  private construct(i: number): Found {
    switch (this.text[i]) {
      case "`":
        return this.codeSpan(i);
      case "*":
        return this.text[i + 1] === "*" ? this.strong(i) : this.emphasis(i);
      case "_":
        return this.emphasis(i);
      case "[":
        return this.link(i);
      default:
        return null;
    }
  }

  private codeSpan(i: number): Found {
    const close = this.backtick(i + 1);
    if (close === -1 || close === i + 1) return null;
    return { node: { kind: "code", text: this.text.slice(i + 1, close) }, end: close + 1 };
  }

  private strong(i: number): Found {
    if (i + 2 >= this.text.length || isSpace(this.text[i + 2])) return null;
    const close = this.strongClose(i + 3);
    if (close === -1) return null;
    return { node: { kind: "strong", children: this.inner(i + 2, close) }, end: close + 2 };
  }

  private emphasis(i: number): Found {
    const { text } = this;
    const mark = text[i];
    const before = text[i - 1];
    if (isWord(before) || before === "(" || before === mark) return null;
    if (text[i + 1] === mark || !isWord(text[i + 1])) return null;
    const close = this.emphasisClosing(mark, i + 2);
    if (close === -1) return null;
    return { node: { kind: "em", children: this.inner(i + 1, close) }, end: close + 1 };
  }

  private emphasisClosing(mark: string, from: number): number {
    let table = this.emClosings.get(mark);
    if (!table) {
      table = emphasisClosings(this.text, mark);
      this.emClosings.set(mark, table);
    }
    return from < table.length ? table[from] : -1;
  }

  private link(i: number): Found {
    const middle = this.linkMiddle(i + 1);
    if (middle === -1 || middle === i + 1) return null;
    const end = this.linkEnd(middle + 2);
    if (end === -1) return null;
    const url = this.text.slice(middle + 2, end).trim();
    if (url === "" || /\s/.test(url)) return null;
    return { node: { kind: "link", children: this.inner(i + 1, middle), url }, end: end + 1 };
  }

  private inner(from: number, to: number): InlineNode[] {
    return new InlineScanner(this.text.slice(from, to), this.depth + 1).run();
  }
}

/** Returns the inline nodes of one line; characters that start no construct are plain text. */
export function parseInline(line: string): InlineNode[] {
  return new InlineScanner(line, 0).run();
}
