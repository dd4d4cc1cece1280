// JSON read and written again without passing numbers through doubles, so a cell
// holding 12345678901234567890 or 1.50 keeps its digits in the viewer and in exports.

export type JsonNode =
  | { type: "number"; raw: string }
  | { type: "string"; value: string }
  | { type: "literal"; raw: "true" | "false" | "null" }
  | { type: "array"; items: JsonNode[] }
  | { type: "object"; members: [string, JsonNode][] };

class JsonSyntaxError extends Error {}

const NUMBER = /-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?/y;
const ESCAPED = new Set(['"', "\\", "/", "b", "f", "n", "r", "t"]);
const HEX4 = /^[0-9a-fA-F]{4}$/;
const SPACE = /[ \t\n\r]*/y;
const MAX_DEPTH = 512;

class Reader {
  private pos = 0;
  constructor(private readonly text: string) {}

  document(): JsonNode {
    const value = this.value(0);
    this.skip();
    if (this.pos !== this.text.length) throw new JsonSyntaxError("trailing text");
    return value;
  }

  private skip() {
    SPACE.lastIndex = this.pos;
    SPACE.exec(this.text);
    this.pos = SPACE.lastIndex;
  }

  private take(pattern: RegExp): string | null {
    pattern.lastIndex = this.pos;
    const match = pattern.exec(this.text);
    if (!match) return null;
    this.pos = pattern.lastIndex;
    return match[0];
  }

  private value(depth: number): JsonNode {
    if (depth > MAX_DEPTH) throw new JsonSyntaxError("too deep");
    this.skip();
    const ch = this.text[this.pos];
    if (ch === "{") return this.object(depth);
    if (ch === "[") return this.array(depth);
    if (ch === '"') return { type: "string", value: this.string() };
    for (const raw of ["true", "false", "null"] as const) {
      if (this.text.startsWith(raw, this.pos)) {
        this.pos += raw.length;
        return { type: "literal", raw };
      }
    }
    const number = this.take(NUMBER);
    if (number === null) throw new JsonSyntaxError("unexpected character");
    return { type: "number", raw: number };
  }

  // Scanned by hand: a regular expression over a string of millions of characters
  // runs out of stack, and a cell can hold one that large.
  private string(): string {
    const start = this.pos;
    let i = start + 1;
    for (;;) {
      const ch = this.text[i];
      if (ch === undefined || ch < " ") throw new JsonSyntaxError("bad string");
      if (ch === '"') break;
      if (ch !== "\\") i += 1;
      else if (ESCAPED.has(this.text[i + 1])) i += 2;
      else if (this.text[i + 1] === "u" && HEX4.test(this.text.slice(i + 2, i + 6))) i += 6;
      else throw new JsonSyntaxError("bad escape");
    }
    this.pos = i + 1;
    return JSON.parse(this.text.slice(start, this.pos)) as string;
  }

  private expect(ch: string) {
    this.skip();
    if (this.text[this.pos] !== ch) throw new JsonSyntaxError(`expected ${ch}`);
    this.pos++;
  }

  private array(depth: number): JsonNode {
    this.pos++;
    const items: JsonNode[] = [];
    this.skip();
    if (this.text[this.pos] === "]") {
      this.pos++;
      return { type: "array", items };
    }
    for (;;) {
      items.push(this.value(depth + 1));
      this.skip();
      if (this.text[this.pos] === ",") this.pos++;
      else return this.expect("]"), { type: "array", items };
    }
  }

  private object(depth: number): JsonNode {
    this.pos++;
    const members: [string, JsonNode][] = [];
    this.skip();
    if (this.text[this.pos] === "}") {
      this.pos++;
      return { type: "object", members };
    }
    for (;;) {
      this.skip();
      if (this.text[this.pos] !== '"') throw new JsonSyntaxError("expected a key");
      const key = this.string();
      this.expect(":");
      members.push([key, this.value(depth + 1)]);
      this.skip();
      if (this.text[this.pos] === ",") this.pos++;
      else return this.expect("}"), { type: "object", members };
    }
  }
}

/** Returns the parsed document, or null when the text is not exactly one JSON value. */
export function parseJsonText(text: string): JsonNode | null {
  try {
    return new Reader(text).document();
  } catch (error) {
    if (error instanceof JsonSyntaxError || error instanceof SyntaxError) return null;
    throw error;
  }
}

/** Returns the JSON text of `node` with two-space indentation at `indent`, numbers as they were written. */
export function writeJson(node: JsonNode, indent = ""): string {
  switch (node.type) {
    case "number":
    case "literal":
      return node.raw;
    case "string":
      return JSON.stringify(node.value);
    case "array": {
      if (node.items.length === 0) return "[]";
      const inner = indent + "  ";
      return `[\n${node.items.map((item) => inner + writeJson(item, inner)).join(",\n")}\n${indent}]`;
    }
    case "object": {
      if (node.members.length === 0) return "{}";
      const inner = indent + "  ";
      const members = node.members.map(([key, value]) => `${inner}${JSON.stringify(key)}: ${writeJson(value, inner)}`);
      return `{\n${members.join(",\n")}\n${indent}}`;
    }
  }
}
