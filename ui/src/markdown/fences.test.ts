import { describe, expect, test } from "vitest";
import { hasChartFence, isSqlBlock, splitFencedBlocks, type AnswerSegment } from "./fences";

const text = (t: string): AnswerSegment => ({ kind: "text", text: t });
const code = (language: string, c: string): AnswerSegment => ({ kind: "code", language, code: c });
const open = (language: string, c: string): AnswerSegment => ({ kind: "code", language, code: c, open: true });

describe("splitFencedBlocks", () => {
  test.each<[string, string, AnswerSegment[]]>([
    ["empty text", "", []],
    ["blank text", "  \n\t \n", []],
    ["plain text is trimmed", "  hello\n", [text("hello")]],
    ["a sql fence", "```sql\nSELECT 1\n```", [code("sql", "SELECT 1")]],
    ["CR LF line breaks", "```sql\r\nSELECT 1\r\n```", [code("sql", "SELECT 1")]],
    ["the tag is lower-cased", "```SQL\nx\n```", [code("sql", "x")]],
    ["blanks after the tag", "```sql \t\nx\n```", [code("sql", "x")]],
    ["text around fences", "Look:\n```\na\n```\nthen\n```py\nb\n```\nend", [text("Look:"), code("", "a"), text("then"), code("py", "b"), text("end")]],
    ["closing backticks after the code", "```sql\nSELECT 1```", [code("sql", "SELECT 1")]],
    ["text after the closing backticks", "```\na\n``` and more", [code("", "a"), text("and more")]],
    ["backticks mid-line open a fence", "see ```sql\nx\n```", [text("see"), code("sql", "x")]],
    ["an empty body", "```sql\n```", [code("sql", "")]],
    ["the body keeps its inner breaks", "```\na\n\nb\n\n```", [code("", "a\n\nb\n")]],
    ["a second word opens no fence", "```sql please\nSELECT 1\n", [text("```sql please\nSELECT 1")]],
    ["an unfinished fence", "Here:\n```sql\nSELECT", [text("Here:"), open("sql", "SELECT")]],
    ["only backticks and a partial tag", "Here ```ch", [text("Here"), open("ch", "")]],
    ["three bare backticks at the end", "Done.\n```", [text("Done."), open("", "")]],
    ["an opening line break has not arrived", "```sql ", [text("```sql")]],
    ["a closed fence then an open one", "```\na\n```\n```chart\n{", [code("", "a"), open("chart", "{")]],
    ["four backticks", "````sql\nx\n```", [text("`"), code("sql", "x")]],
  ])("%s", (_name, input, expected) => {
    expect(splitFencedBlocks(input)).toEqual(expected);
  });

  test.each<[string, string, AnswerSegment[]]>([
    ["an open chart fence is closed at the end", '```chart\n{"type":"bar"}\n', [code("chart", '{"type":"bar"}')]],
    ["with CR LF", "Here:\r\n```sql\r\nSELECT 1\r\n", [text("Here:"), code("sql", "SELECT 1")]],
    ["without a final line break", "```chart\n{", [code("chart", "{")]],
    ["three bare backticks at the end", "Done.\n```", [text("Done."), code("", "")]],
    ["closed fences are as before", "```\na\n```\nthen", [code("", "a"), text("then")]],
  ])("in a finished text: %s", (_name, input, expected) => {
    expect(splitFencedBlocks(input, true)).toEqual(expected);
  });

  test("a megabyte of backticks and tags is split in one pass", () => {
    const hostile = "```a b\n".repeat(150_000);
    const segments = splitFencedBlocks(hostile);
    expect(segments).toHaveLength(1);
    expect(segments[0].kind).toBe("text");
  });
});

describe("isSqlBlock", () => {
  test.each<[string, AnswerSegment, boolean]>([
    ["tag sql", code("sql", "anything"), true],
    ["tag vrl", code("vrl", "x"), true],
    ["tag vorlane", code("vorlane", "x"), true],
    ["untagged WITH after blanks", code("", "  with t as (select 1) select * from t"), true],
    ["untagged select in any case", code("", "SeLeCt 1"), true],
    ["untagged registry", code("", "REGISTRY PULL aws;"), true],
    ["untagged word that only starts with select", code("", "selected rows"), false],
    ["untagged select followed by a letter of another script", code("", "selectß"), false],
    ["another tag", code("python", "select 1"), false],
    ["a chart fence", code("chart", "{}"), false],
    ["text", text("SELECT 1"), false],
  ])("%s", (_name, segment, expected) => {
    expect(isSqlBlock(segment)).toBe(expected);
  });
});

describe("hasChartFence", () => {
  test.each<[string, string, boolean]>([
    ["a chart fence", 'Here:\n```chart\n{"type": "bar"}\n```', true],
    ["a chart fence in capitals", "```CHART\n{}\n```", true],
    ["a chart fence still being written", "Here:\n```chart\n{", true],
    ["a chart fence after a sql fence", "```sql\nSELECT 1\n```\n```chart\n{}\n```", true],
    ["a sql fence", "Run:\n```sql\nSELECT 1\n```", false],
    ["an untagged fence", "```\nx\n```", false],
    ["a fence tagged with a longer word", "```charts\n{}\n```", false],
    ["the word in the text", "A chart would help: ```chart``` later", false],
    ["no fence", "plain answer", false],
  ])("%s", (_name, text, expected) => {
    expect(hasChartFence(text)).toBe(expected);
  });
});
