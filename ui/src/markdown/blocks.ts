// The block part of the answer dialect: paragraphs, headings, rules, tables and lists, one line at a
// time. Every pattern here is anchored and free of nested repetition, so a long line costs one pass.
import { parseInline, type InlineNode } from "./inline";
import { delimiterCellCount, fitCells, tableCells } from "./tableCells";

export interface ListItem {
  depth: number;
  content: InlineNode[];
}

export type MarkdownBlock =
  | { kind: "paragraph"; lines: InlineNode[][] }
  | { kind: "heading"; level: 1 | 2 | 3; content: InlineNode[] }
  | { kind: "rule" }
  | { kind: "table"; header: InlineNode[][]; rows: InlineNode[][][] }
  | { kind: "list"; ordered: boolean; start: number; items: ListItem[] };

const BLANK = /^\s*$/;
const HEADING = /^\s{0,3}(#{1,6})\s+([^]*)$/;
const RULE = /^\s{0,3}(?:-{3,}|\*{3,}|_{3,})\s*$/;
const UNORDERED_ITEM = /^(\s*)[-*+]\s+([^]*)$/;
const ORDERED_ITEM = /^(\s*)(\d{1,9})[.)]\s+([^]*)$/;
const MAX_DEPTH = 3;

interface ItemLine {
  indent: number;
  number: number | null;
  text: string;
}

/** Reads a list-item line, unordered form first; null when the line is no item. */
function itemLine(line: string): ItemLine | null {
  const unordered = UNORDERED_ITEM.exec(line);
  if (unordered) return { indent: unordered[1].length, number: null, text: unordered[2].trimEnd() };
  const ordered = ORDERED_ITEM.exec(line);
  if (ordered) return { indent: ordered[1].length, number: Number(ordered[2]), text: ordered[3].trimEnd() };
  return null;
}

/** Returns the heading text without its closing run of hash signs. */
function headingText(raw: string): string {
  return raw.trimEnd().replace(/#+$/, "").trimEnd();
}

function isTableStart(lines: string[], i: number): boolean {
  const next = lines[i + 1];
  if (!lines[i].includes("|") || next === undefined || !next.includes("-")) return false;
  const count = delimiterCellCount(next);
  return count > 0 && count === tableCells(lines[i]).length;
}

/** Reads the table starting at line `i`; returns it and the index of the first line after it. */
function readTable(lines: string[], i: number): [MarkdownBlock, number] {
  const headerCells = tableCells(lines[i]);
  const rows: InlineNode[][][] = [];
  let j = i + 2;
  for (; j < lines.length && lines[j].includes("|") && !BLANK.test(lines[j]); j++) {
    rows.push(fitCells(tableCells(lines[j]), headerCells.length).map((cell) => parseInline(cell)));
  }
  return [{ kind: "table", header: headerCells.map((cell) => parseInline(cell)), rows }, j];
}

/** Reads the list starting at line `i`; returns it and the index of the first line after it. */
function readList(lines: string[], i: number, first: ItemLine): [MarkdownBlock, number] {
  const items: ItemLine[] = [first];
  let j = i + 1;
  for (; j < lines.length; j++) {
    const line = lines[j];
    const item = itemLine(line);
    if (item) {
      items.push(item);
    } else if (!BLANK.test(line) && /^\s/.test(line)) {
      const last = items[items.length - 1];
      last.text = `${last.text} ${line.trim()}`;
    } else {
      break;
    }
  }
  const indents = [...new Set(items.map((item) => item.indent))].sort((a, b) => a - b);
  const block: MarkdownBlock = {
    kind: "list",
    ordered: first.number !== null,
    start: first.number ?? 1,
    items: items.map((item) => ({
      depth: Math.min(MAX_DEPTH, indents.indexOf(item.indent)),
      content: parseInline(item.text),
    })),
  };
  return [block, j];
}

/** Returns the blocks of one text segment. */
export function parseMarkdown(text: string): MarkdownBlock[] {
  const lines = text.replace(/\r\n?/g, "\n").split("\n");
  const blocks: MarkdownBlock[] = [];
  let paragraph: InlineNode[][] | null = null;
  const closeParagraph = () => {
    if (paragraph) blocks.push({ kind: "paragraph", lines: paragraph });
    paragraph = null;
  };

  let i = 0;
  while (i < lines.length) {
    const line = lines[i];
    if (BLANK.test(line)) {
      closeParagraph();
      i += 1;
      continue;
    }
    const heading = HEADING.exec(line);
    if (heading) {
      closeParagraph();
      const level = Math.min(3, heading[1].length) as 1 | 2 | 3;
      blocks.push({ kind: "heading", level, content: parseInline(headingText(heading[2])) });
      i += 1;
      continue;
    }
    if (RULE.test(line)) {
      closeParagraph();
      blocks.push({ kind: "rule" });
      i += 1;
      continue;
    }
    if (isTableStart(lines, i)) {
      closeParagraph();
      const [table, next] = readTable(lines, i);
      blocks.push(table);
      i = next;
      continue;
    }
    const item = itemLine(line);
    if (item) {
      closeParagraph();
      const [list, next] = readList(lines, i, item);
      blocks.push(list);
      i = next;
      continue;
    }
    (paragraph ??= []).push(parseInline(line.trim()));
    i += 1;
  }
  closeParagraph();
  return blocks;
}
