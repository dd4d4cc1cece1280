import type { MethodFieldInfo, MethodInfo } from "../backend/types";
import { quoteIdentifier } from "../editor/sqlDialect";
import { isInput, pathKey, type NodePath } from "./nodes";

// Statements the explorer writes for a resource's methods. Names come from the engine, so they reach
// the text only quoted (identifiers), with quotes doubled (string placeholders) or with line breaks
// taken out (comments): a name can never end a comment or a literal early.

const NUMERIC_TYPES = new Set(["integer", "number", "boolean", "int", "bigint", "float", "double"]);
const LINE_BREAKS = /[\r\n\u000b\u000c\u0085\u2028\u2029]+/g;

/** Returns `text` fit for a "--" comment line: every run of line breaks becomes one blank. */
export function commentSafe(text: string): string {
  return text.replace(LINE_BREAKS, " ");
}

/** Provider, service and resource, each through `quoteIdentifier`, joined by "."; never the method. */
export function qualifiedName(path: NodePath): string {
  return [path.provider, path.service, path.resource]
    .filter((part): part is string => part !== undefined)
    .map(quoteIdentifier)
    .join(".");
}

const isNumeric = (field: MethodFieldInfo) => NUMERIC_TYPES.has(field.type.toLowerCase());
// A bare placeholder stands outside any literal, so it is kept bare only when nothing in the name
// could start a literal, an identifier, a comment or a new statement.
const SAFE_BARE_NAME = /^[^\s'"`;\\<>]+$/;

/** "<name>" for numeric and boolean fields, "'<name>'" for every other type. */
export function placeholderFor(field: MethodFieldInfo): string {
  const name = field.name.replace(LINE_BREAKS, " ");
  const bareSafe = SAFE_BARE_NAME.test(name) && !name.includes("--") && !name.includes("/*");
  if (isNumeric(field) && bareSafe) return `<${name}>`;
  return `'<${name.replace(/'/g, "''")}>'`;
}

const isRequired = (f: MethodFieldInfo) => f.paramType === "input_required";

/** The WHERE lines for the required inputs, names aligned under each other; "" for none. */
export function whereClause(required: readonly MethodFieldInfo[]): string {
  return required
    .map((f, i) => `${i === 0 ? "WHERE" : "  AND"} ${quoteIdentifier(f.name)} = ${placeholderFor(f)}`)
    .join("\n");
}

/** Each item on its own line, indented by two blanks; every line but the last ends with ",". */
function listLayout(items: readonly string[]): string[] {
  return items.map((item, i) => `  ${item}${i < items.length - 1 ? "," : ""}`);
}

function endWithSemicolon(lines: string[]): string[] {
  return lines.map((line, i) => (i === lines.length - 1 ? `${line};` : line));
}

function bodyLines(q: string, verb: string, method: string, fields: readonly MethodFieldInfo[]): string[] {
  const inputs = fields.filter(isInput);
  const required = fields.filter(isRequired);
  const optional = inputs.filter((f) => !isRequired(f));
  const outputs = fields.filter((f) => !isInput(f));
  const where = required.length > 0 ? whereClause(required).split("\n") : [];
  switch (verb) {
    case "SELECT":
      return endWithSemicolon([
        "SELECT",
        ...(outputs.length > 0 ? listLayout(outputs.map((f) => quoteIdentifier(f.name))) : ["  *"]),
        `FROM ${q}`,
        ...where,
      ]);
    case "INSERT": {
      const columns = required.length > 0 ? required : inputs;
      if (columns.length === 0) return [`INSERT INTO ${q} (`, "  <field>", ")", "SELECT", "  '<value>';"];
      return [
        `INSERT INTO ${q} (`,
        ...listLayout(columns.map((f) => quoteIdentifier(f.name))),
        ")",
        "SELECT",
        ...endWithSemicolon(listLayout(columns.map(placeholderFor))),
      ];
    }
    case "UPDATE":
    case "REPLACE":
      return endWithSemicolon([
        "-- Keep only the fields to change in SET.",
        `${verb} ${q}`,
        "SET",
        ...(optional.length > 0
          ? listLayout(optional.map((f) => `${quoteIdentifier(f.name)} = ${placeholderFor(f)}`))
          : ["  <field> = '<value>'"]),
        ...where,
      ]);
    case "DELETE":
      return endWithSemicolon([`DELETE FROM ${q}`, ...where]);
    case "EXEC":
      return endWithSemicolon([
        `EXEC ${q}.${quoteIdentifier(method)}`,
        ...listLayout(required.map((f) => `@${quoteIdentifier(f.name)} = ${placeholderFor(f)}`)),
      ]);
    default:
      return [`-- There is no template for the verb ${commentSafe(verb)}.`];
  }
}

const PLACEHOLDER = /<[^>\s]+>/;

/** The whole template for one method: header comment, optional note line, body, final line break. */
export function buildStatementTemplate(
  path: NodePath,
  verb: string,
  method: string,
  fields: readonly MethodFieldInfo[],
  note = "",
): string {
  const q = qualifiedName(path);
  const v = verb.toUpperCase();
  const body = bodyLines(q, v, method, fields);
  const fillIn = PLACEHOLDER.test(body.join("\n")) ? " Fill in each <placeholder> before running." : "";
  const header = commentSafe(`-- ${q}, method ${method} (${v}).${fillIn}`);
  return [header, ...(note ? [commentSafe(note)] : []), ...body].join("\n") + "\n";
}

/** The SELECT method needing the fewest required parameters (then first by name), or null. */
export function pickSelectMethod(methods: readonly MethodInfo[]): MethodInfo | null {
  const candidates = methods.filter((m) => m.sqlVerb.toUpperCase() === "SELECT");
  candidates.sort((a, b) => a.requiredParams.length - b.requiredParams.length || a.name.localeCompare(b.name));
  return candidates[0] ?? null;
}

/** The note naming the resource's other SELECT methods and what each requires; "" when there are none. */
export function otherSelectMethodsNote(methods: readonly MethodInfo[], chosen: MethodInfo): string {
  const others = methods.filter((m) => m.sqlVerb.toUpperCase() === "SELECT" && m.name !== chosen.name);
  if (others.length === 0) return "";
  const items = others.map((m) => (m.requiredParams.length > 0 ? `${m.name} (${m.requiredParams.join(", ")})` : m.name));
  return commentSafe(`-- Other SELECT methods, with what each requires: ${items.join("; ")}.`);
}

/** The statement that describes a resource. */
export function describeStatement(path: NodePath): string {
  return `DESCRIBE EXTENDED ${qualifiedName(path)};`;
}

/** The statement that installs or updates a provider. */
export function pullStatement(provider: string): string {
  return `REGISTRY PULL ${quoteIdentifier(provider)};`;
}

/** The error line when a resource has no SELECT method. */
export function noSelectMethodMessage(path: NodePath): string {
  return `${pathKey(path)} has no SELECT method.`;
}
