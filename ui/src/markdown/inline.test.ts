import { describe, expect, test } from "vitest";
import { parseInline, type InlineNode } from "./inline";

const t = (text: string): InlineNode => ({ kind: "text", text });
const code = (text: string): InlineNode => ({ kind: "code", text });
const strong = (...children: InlineNode[]): InlineNode => ({ kind: "strong", children });
const em = (...children: InlineNode[]): InlineNode => ({ kind: "em", children });
const link = (url: string, ...children: InlineNode[]): InlineNode => ({ kind: "link", url, children });

describe("parseInline", () => {
  test.each<[string, string, InlineNode[]]>([
    ["plain text", "just text", [t("just text")]],
    ["markup characters stay as written", "a < b & <b>c</b>", [t("a < b & <b>c</b>")]],
    ["a code span keeps its inside", "run `**x** [a](b)` now", [t("run "), code("**x** [a](b)"), t(" now")]],
    ["a lone backtick", "it`s", [t("it`s")]],
    ["two backticks directly together", "``x", [t("``x")]],
    ["a backtick after a plain double one", "``a`", [t("`"), code("a")]],
    ["bold", "a **bold** b", [t("a "), strong(t("bold")), t(" b")]],
    ["bold with a nested emphasis", "**a *b* c**", [strong(t("a "), em(t("b")), t(" c"))]],
    ["double asterisks followed by a blank", "** not bold**", [t("** not bold**")]],
    ["an unclosed double asterisk", "**open", [t("**open")]],
    ["a closing run preceded by a blank", "**a **", [t("**a **")]],
    ["emphasis with asterisks", "an *em* word", [t("an "), em(t("em")), t(" word")]],
    ["emphasis with underscores", "an _em_ word", [t("an "), em(t("em")), t(" word")]],
    ["snake_case words", "use snake_case_name here", [t("use snake_case_name here")]],
    ["asterisks between digits", "2*3*4", [t("2*3*4")]],
    ["an asterisk after an opening parenthesis", "(*note*)", [t("(*note*)")]],
    ["emphasis passes over a mark inside a word", "*a*b c*", [em(t("a*b c"))]],
    ["emphasis of another script", "_über_ alles", [em(t("über")), t(" alles")]],
    ["a link", "see [the docs](https://x.test/a) now", [t("see "), link("https://x.test/a", t("the docs")), t(" now")]],
    ["a link label with markup", "[**b**](u)", [link("u", strong(t("b")))]],
    ["a link target with white space", "[a](b c)", [t("[a](b c)")]],
    ["a link with an empty target", "[a]( )", [t("[a]( )")]],
    ["an empty link label", "[](u)", [t("[](u)")]],
    ["a javascript: link is only a target text", "[x](javascript:alert(1))", [link("javascript:alert(1", t("x")), t(")")]],
    ["a data: link", "[x](data:text/html;base64,PHNjcmlwdD4=)", [link("data:text/html;base64,PHNjcmlwdD4=", t("x"))]],
  ])("%s", (_name, line, expected) => {
    expect(parseInline(line)).toEqual(expected);
  });

  test.each([
    ["unclosed emphasis openers", "*a ".repeat(300_000)],
    ["unclosed strong openers", "**a ".repeat(250_000)],
    ["unclosed link openers", "[a".repeat(500_000)],
    ["link middles without an end", "[a](".repeat(250_000)],
    ["backticks", "` ".repeat(500_000)],
    ["underscores inside words", "a_b ".repeat(250_000)],
  ])("a megabyte line of %s is read whole", (_name, line) => {
    const nodes = parseInline(line);
    const plain = (list: InlineNode[]): number =>
      list.reduce((n, node) => n + ("text" in node ? node.text.length : plain(node.children)), 0);
    expect(plain(nodes)).toBeGreaterThanOrEqual(line.length / 2);
  });

  test("two thousand nested brackets give one link whose label keeps the rest as text", () => {
    const depth = 2000;
    const line = "[".repeat(depth) + "x" + "](u)".repeat(depth);
    let nodes = parseInline(line);
    let levels = 0;
    while (nodes.some((node) => node.kind === "link")) {
      nodes = (nodes.find((node) => node.kind === "link") as { children: InlineNode[] }).children;
      levels += 1;
    }
    expect(levels).toBe(1);
    expect(nodes).toEqual([t("[".repeat(depth - 1) + "x")]);
  });
});
