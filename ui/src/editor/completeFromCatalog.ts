import type { CompletionCatalog } from "./catalog";

export type CatalogKind = "provider" | "service" | "resource" | "field";

export interface CatalogOption {
  name: string;
  kind: CatalogKind;
  detail: string;
}

export interface CatalogCompletion {
  /** How many characters before the cursor the chosen option replaces. */
  replaceLength: number;
  options: CatalogOption[];
}

/** FROM/JOIN/INTO/UPDATE followed by a three-part name; each part quoted or plain. */
export const resourceReferencePattern =
  /\b(?:from|join|into|update)\s+("[^"]*"|[A-Za-z_][\w-]*)\.("[^"]*"|[A-Za-z_][\w-]*)\.("[^"]*"|[A-Za-z_][\w-]*)/gi;

const REFERENCE_WORDS = new Set(["from", "join", "into", "update", "describe", "desc", "exec"]);

function unquote(part: string): string {
  return part.replace(/^"/, "").replace(/"$/, "");
}

function insideStringOrComment(before: string): boolean {
  const quotes = before.split("'").length - 1;
  if (quotes % 2 === 1) return true;
  const lastLine = before.slice(before.lastIndexOf("\n") + 1);
  return lastLine.replace(/'[^']*'/g, "").includes("--");
}

// The trailing runs are found by walking back from the end: a pattern anchored with $
// retries from every position, which makes each keystroke quadratic in a long line.
const NAME_CHAR = /[A-Za-z0-9_".-]/;
const WORD_CHAR = /[A-Za-z_]/;

/** Returns the longest run at the end of `text` made only of characters matching `char`. */
function trailingRun(text: string, char: RegExp): string {
  let start = text.length;
  while (start > 0 && char.test(text[start - 1])) start--;
  return text.slice(start);
}

/** Returns the last word of letters and underscores (white space after it aside) and the text before it. */
function lastWord(text: string): { word: string; rest: string } | null {
  const trimmed = text.trimEnd();
  const word = trailingRun(trimmed, WORD_CHAR);
  return word ? { word: word.toLowerCase(), rest: trimmed.slice(0, trimmed.length - word.length) } : null;
}

function expectsReference(head: string, statement: string): boolean {
  const last = lastWord(head);
  if (!last) return false;
  if (REFERENCE_WORDS.has(last.word)) return true;
  if (last.word === "extended" || last.word === "method") {
    const previous = lastWord(last.rest);
    return !!previous && ["describe", "desc"].includes(previous.word);
  }
  return last.word === "in" && /^\s*show\b/i.test(statement);
}

/**
 * Returns registry or field names to offer at the end of `before`, or null when
 * the catalog has nothing to say there (inside strings and comments, say).
 */
export function completeFromCatalog(
  catalog: CompletionCatalog,
  before: string,
  statement: string,
  explicit: boolean,
): CatalogCompletion | null {
  if (insideStringOrComment(before)) return null;
  const word = trailingRun(before, NAME_CHAR);
  const pieces = word.split(".");
  const partial = pieces[pieces.length - 1];
  const qualifiers = pieces.slice(0, -1).map(unquote);
  const replaceLength = partial.length;
  const head = before.slice(0, before.length - word.length);

  if (expectsReference(head, statement) || (qualifiers.length > 0 && catalog.providers.includes(qualifiers[0]))) {
    let names: readonly string[] | undefined;
    let kind: CatalogKind = "provider";
    if (qualifiers.length === 0) names = catalog.providers;
    else if (qualifiers.length === 1) [names, kind] = [catalog.services(qualifiers[0]), "service"];
    else if (qualifiers.length === 2) [names, kind] = [catalog.resources(qualifiers[0], qualifiers[1]), "resource"];
    if (!names || names.length === 0) return null;
    const sorted = [...names].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
    return { replaceLength, options: sorted.map((name) => ({ name, kind, detail: kind })) };
  }

  if (partial === "" && qualifiers.length === 0 && !explicit) return null;

  const options: CatalogOption[] = [];
  const seen = new Set<string>();
  for (const match of statement.matchAll(resourceReferencePattern)) {
    const fields = catalog.fields(unquote(match[1]), unquote(match[2]), unquote(match[3])) ?? [];
    for (const field of fields) {
      if (seen.has(field.name)) continue;
      seen.add(field.name);
      options.push({ name: field.name, kind: "field", detail: field.type });
    }
  }
  return options.length > 0 ? { replaceLength, options } : null;
}
