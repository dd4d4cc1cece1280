import { CompletionContext, type CompletionResult, type CompletionSource } from "@codemirror/autocomplete";
import { syntaxTree } from "@codemirror/language";
import { EditorState } from "@codemirror/state";
import { highlightTree, tags } from "@lezer/highlight";
import { describe, expect, it } from "vitest";
import type { CompletionCatalog } from "./catalog";
import { editorHighlightStyle } from "./editorTheme";
import { sqlLanguageSupport } from "./sqlLanguage";
import { engineDialect, quoteIdentifier } from "./sqlDialect";

const catalog: CompletionCatalog = {
  providers: ["github"],
  services: (p) => (p === "github" ? ["repos"] : undefined),
  resources: () => ["repos", "pull-requests", "2fa"],
  fields: () => undefined,
};

function stateOf(doc: string) {
  return EditorState.create({ doc, extensions: [sqlLanguageSupport(() => catalog)] });
}

async function complete(doc: string, explicit = false): Promise<CompletionResult[]> {
  const state = stateOf(doc);
  const sources = state.languageDataAt<CompletionSource>("autocomplete", doc.length);
  const context = new CompletionContext(state, doc.length, explicit);
  const results = await Promise.all(sources.map((source) => source(context)));
  return results.filter((r): r is CompletionResult => r !== null);
}

const labels = (results: CompletionResult[]) => results.flatMap((r) => r.options.map((o) => o.label));

describe("SQL completion sources", () => {
  it("offers upper-case keywords below catalog names", async () => {
    const results = await complete("SELECT * FROM g");
    const github = results.flatMap((r) => r.options).find((o) => o.label === "github")!;
    const from = results.flatMap((r) => r.options).find((o) => o.label === "FROM")!;
    expect(github).toMatchObject({ type: "namespace", boost: 10, detail: "provider" });
    expect(from).toMatchObject({ type: "keyword", boost: -1 });
    expect(labels(await complete("sel"))).toContain("SELECT");
    expect(labels(await complete("sel"))).toContain("JSON_EXTRACT");
    expect(results.flatMap((r) => r.options).find((o) => o.label === "BIGINT")?.type).toBe("type");
  });

  it("offers no keyword after a dotted name", async () => {
    expect(labels(await complete("SELECT * FROM github.rep"))).toEqual(["repos"]);
    expect(labels(await complete("SELECT * FROM github."))).toEqual(["repos"]);
  });

  it("inserts names that need it in double quotes", async () => {
    const options = (await complete("SELECT * FROM github.repos.")).flatMap((r) => r.options);
    expect(options.map((o) => [o.label, o.apply])).toEqual([
      ["2fa", '"2fa"'],
      ["pull-requests", '"pull-requests"'],
      ["repos", "repos"],
    ]);
  });
});

describe("quoteIdentifier", () => {
  it.each([
    ["repos", "repos"],
    ["Select", "Select"],
    ["_x1", "_x1"],
    ["pull-requests", '"pull-requests"'],
    ["2fa", '"2fa"'],
    ['a"b', '"a""b"'],
    ["", '""'],
    ["é", '"é"'],
  ])("%s → %s", (name, quoted) => expect(quoteIdentifier(name)).toBe(quoted));
});

// Returns the highlight class given to each listed word of `doc`.
function classesOf(doc: string, words: string[]): Record<string, string> {
  const state = EditorState.create({ doc, extensions: [engineDialect.language] });
  const spans: { from: number; to: number; classes: string }[] = [];
  highlightTree(syntaxTree(state), editorHighlightStyle, (from, to, classes) => spans.push({ from, to, classes }));
  const found: Record<string, string> = {};
  for (const word of words) {
    const at = doc.indexOf(word);
    found[word] = spans.find((s) => s.from <= at && s.to >= at + word.length)?.classes ?? "";
  }
  return found;
}

describe("highlighting", () => {
  const keyword = editorHighlightStyle.style([tags.keyword])!;
  const number = editorHighlightStyle.style([tags.number])!;
  const string = editorHighlightStyle.style([tags.string])!;
  const comment = editorHighlightStyle.style([tags.lineComment])!;

  it("treats keywords in any case, and true/false/null, as keywords", () => {
    const found = classesOf("Select x FROM t where y = true and z is null or 42 = 3.5", ["Select", "FROM", "where", "true", "null", "42", "3.5"]);
    expect(found).toEqual({ Select: keyword, FROM: keyword, where: keyword, true: keyword, null: keyword, "42": number, "3.5": number });
  });

  it("treats words next to a dot as names", () => {
    expect(classesOf("SELECT github.select", ["select"]).select).toBe("");
  });

  it("colours quoted identifiers like strings and knows its comments", () => {
    const found = classesOf(`--no blank\nSELECT "my-col", 'txt' # x`, ["--no blank", '"my-col"', "'txt'", "#"]);
    expect(found["--no blank"]).toBe(comment);
    expect(found['"my-col"']).toBe(string);
    expect(found["'txt'"]).toBe(string);
    expect(found["#"]).not.toBe(comment);
  });
});
