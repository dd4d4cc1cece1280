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

function expectsReference(head: string, statement: string): boolean {
  const words = head.match(/([A-Za-z_]+)\s*$/);
  if (!words) return false;
  const word = words[1].toLowerCase();
  if (REFERENCE_WORDS.has(word)) return true;
  const rest = head.slice(0, head.length - words[0].length);
  if (word === "extended" || word === "method") {
    const previous = rest.match(/([A-Za-z_]+)\s*$/);
    return !!previous && ["describe", "desc"].includes(previous[1].toLowerCase());
  }
  return word === "in" && /^\s*show\b/i.test(statement);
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
  const word = before.match(/[A-Za-z0-9_".-]*$/)![0];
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
