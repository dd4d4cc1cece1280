import { describe, expect, test } from "vitest";
import { parseMarkdown, type MarkdownBlock } from "./blocks";
import { splitAtBlankLines } from "./chunks";
import type { InlineNode } from "./inline";
import { listMarkers } from "./MarkdownBlockView";

const t = (text: string): InlineNode[] => (text === "" ? [] : [{ kind: "text", text }]);
const para = (...lines: string[]): MarkdownBlock => ({ kind: "paragraph", lines: lines.map(t) });
const heading = (level: 1 | 2 | 3, text: string): MarkdownBlock => ({ kind: "heading", level, content: t(text) });
const rule: MarkdownBlock = { kind: "rule" };
const table = (header: string[], rows: string[][]): MarkdownBlock => ({
  kind: "table",
  header: header.map(t),
  rows: rows.map((row) => row.map(t)),
});
const list = (ordered: boolean, start: number, items: [number, string][]): MarkdownBlock => ({
  kind: "list",
  ordered,
  start,
  items: items.map(([depth, text]) => ({ depth, content: t(text) })),
});

describe("parseMarkdown", () => {
  test.each<[string, string, MarkdownBlock[]]>([
    ["paragraph lines stay separate, trimmed", "  one\ntwo  \n\nthree", [para("one", "two"), para("three")]],
    ["CR LF and lone CR", "a\r\nb\rc", [para("a", "b", "c")]],
    ["heading levels", "# One\n## Two\n### Three\n###### Six", [heading(1, "One"), heading(2, "Two"), heading(3, "Three"), heading(3, "Six")]],
    ["a closing run of hash signs", "## Title ##\n## Title", [heading(2, "Title"), heading(2, "Title")]],
    ["a closing hash directly after the text", "# C#", [heading(1, "C")]],
    ["seven hash signs, or a hash before a letter", "####### x\n#tag", [para("####### x", "#tag")]],
    ["a heading closes the paragraph", "text\n# Head\nmore", [para("text"), heading(1, "Head"), para("more")]],
    ["rules", "---\n***\n___\n   -----  ", [rule, rule, rule, rule]],
    ["a rule right after a paragraph line ends the paragraph", "one\n---\ntwo", [para("one"), rule, para("two")]],
    ["spaced hyphens form a list item", "- - -", [list(false, 1, [[0, "- -"]])]],
    ["a table", "| a | b |\n|---|:-:|\n| 1 | 2 |\n3 | 4", [table(["a", "b"], [["1", "2"], ["3", "4"]])]],
    ["a table ends at a line without a bar", "a|b\n-|-\n1|2\nafter", [table(["a", "b"], [["1", "2"]]), para("after")]],
    ["rows are cut or padded to the header", "a|b\n--|--\n1|2|3\n|x|", [table(["a", "b"], [["1", "2"], ["x", ""]])]],
    ["an escaped bar stays in the cell", "a|b\n-|-\nx \\| y|z", [table(["a", "b"], [["x | y", "z"]])]],
    ["a two-cell header over a one-cell delimiter", "a | b\n| --- |", [para("a | b", "| --- |")]],
    ["a delimiter row needs hyphens", "a | b\n| : | : |", [para("a | b", "| : | : |")]],
    ["an unordered list", "- a\n* b\n+ c", [list(false, 1, [[0, "a"], [0, "b"], [0, "c"]])]],
    ["an ordered list starts at its first number", "3. a\n7) b", [list(true, 3, [[0, "a"], [0, "b"]])]],
    ["depths follow the distinct indents", "- a\n    - b\n        - c\n    - d", [list(false, 1, [[0, "a"], [1, "b"], [2, "c"], [1, "d"]])]],
    ["depth is capped at three", "- a\n - b\n  - c\n   - d\n    - e", [list(false, 1, [[0, "a"], [1, "b"], [2, "c"], [3, "d"], [3, "e"]])]],
    ["an indented line continues the item", "- first\n  more text\n- second", [list(false, 1, [[0, "first more text"], [0, "second"]])]],
    ["a blank line ends the list", "- a\n\n  b", [list(false, 1, [[0, "a"]]), para("b")]],
    ["an unindented line ends the list", "- a\nb", [list(false, 1, [[0, "a"]]), para("b")]],
    ["a list closes the paragraph", "intro\n1. one", [para("intro"), list(true, 1, [[0, "one"]])]],
    ["raw HTML is a paragraph of text", "<script>alert(1)</script>\n<img src=x onerror=alert(1)>", [para("<script>alert(1)</script>", "<img src=x onerror=alert(1)>")]],
  ])("%s", (_name, input, expected) => {
    expect(parseMarkdown(input)).toEqual(expected);
  });

  test("a bar inside a code span does not split a cell", () => {
    const [block] = parseMarkdown("a|b\n-|-\n`x|y`|z");
    expect(block).toEqual({ kind: "table", header: [t("a"), t("b")], rows: [[[{ kind: "code", text: "x|y" }], t("z")]] });
  });

  test("parsing by blank-line chunks gives the same blocks as parsing the whole", () => {
    const text = "# H\npara\n- a\n  b\n\n| x | y |\n|---|---|\n| 1 | 2 |\n\n   \n1. one\n---\nend\n";
    expect(splitAtBlankLines(text).flatMap(parseMarkdown)).toEqual(parseMarkdown(text));
  });

  test("a megabyte answer is parsed whole", () => {
    const section = "## Costs\nThe **total** is `42` for [this](u).\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n- one\n  - two\n\n";
    const text = section.repeat(Math.ceil(1_000_000 / section.length));
    const blocks = splitAtBlankLines(text).flatMap(parseMarkdown);
    const count = Math.ceil(1_000_000 / section.length);
    expect(blocks).toHaveLength(count * 4);
    expect(blocks.filter((b) => b.kind === "table")).toHaveLength(count);
  });

  test.each([
    ["one line of spaces then a letter", " ".repeat(1_000_000) + "x"],
    ["one line of hyphens then a letter", "-".repeat(1_000_000) + "x"],
    ["a megabyte of list indentation", Array.from({ length: 2000 }, (_, i) => " ".repeat(i) + "- item").join("\n")],
    ["one huge table line", "|".repeat(500_000) + "\n" + "-|".repeat(250_000)],
  ])("hostile input: %s", (_name, text) => {
    expect(parseMarkdown(text).length).toBeGreaterThan(0);
  });
});

describe("listMarkers", () => {
  test.each<[string, boolean, number, number[], string[]]>([
    ["an ordered list numbered 1. 1. 1.", true, 1, [0, 0, 0], ["1.", "2.", "3."]],
    ["deeper items of an ordered list", true, 1, [0, 1, 1, 0], ["1.", "-", "-", "2."]],
    ["starting at 3", true, 3, [0, 0], ["3.", "4."]],
    ["an unordered list", false, 1, [0, 1], ["-", "-"]],
  ])("%s", (_name, ordered, start, depths, expected) => {
    expect(listMarkers(ordered, start, depths.map((depth) => ({ depth, content: [] })))).toEqual(expected);
  });
});
