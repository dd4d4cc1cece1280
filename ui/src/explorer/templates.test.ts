import type { MethodFieldInfo, MethodInfo } from "../backend/types";
import {
  buildStatementTemplate,
  commentSafe,
  describeStatement,
  otherSelectMethodsNote,
  pickSelectMethod,
  placeholderFor,
  pullStatement,
  qualifiedName,
  whereClause,
} from "./templates";

const f = (name: string, paramType: string, type = "string"): MethodFieldInfo => ({ name, type, paramType, shape: "", description: "" });
const path = { provider: "aws", service: "ec2", resource: "instances" };
const req = (name: string, type = "string") => f(name, "input_required", type);
const opt = (name: string, type = "string") => f(name, "input_optional", type);
const out = (name: string) => f(name, "output");

describe("names", () => {
  test.each([
    ["plain_name1", "plain_name1"],
    ["with-hyphen", '"with-hyphen"'],
    ["dot.ted", '"dot.ted"'],
    ["a blank", '"a blank"'],
    ["1leading", '"1leading"'],
    ['say"hi', '"say""hi"'],
  ])("qualifiedName quotes %s as %s", (name, quoted) => {
    expect(qualifiedName({ provider: name })).toBe(quoted);
  });

  test("qualifiedName joins provider, service and resource, never the method", () => {
    expect(qualifiedName({ ...path, method: "m" })).toBe("aws.ec2.instances");
    expect(qualifiedName({ provider: "aws", service: "s-3" })).toBe('aws."s-3"');
  });

  test.each([
    ["INTEGER", "<id>"],
    ["Boolean", "<id>"],
    ["bigint", "<id>"],
    ["double", "<id>"],
    ["string", "'<id>'"],
    ["", "'<id>'"],
  ])("a field of type %j gets the placeholder %s", (type, placeholder) => {
    expect(placeholderFor(f("id", "input_required", type))).toBe(placeholder);
  });

  test.each([
    ["a quote in a text placeholder is doubled", f("it's", "input_required"), "'<it''s>'"],
    ["a line break becomes a blank", f("a\nb", "input_required"), "'<a b>'"],
    ["a numeric name that could open a literal is quoted", f("n'x", "input_required", "int"), "'<n''x>'"],
    ["a numeric name that could start a comment is quoted", f("n--x", "input_required", "int"), "'<n--x>'"],
  ])("%s", (_name, field, placeholder) => {
    expect(placeholderFor(field)).toBe(placeholder);
  });

  test("commentSafe takes every kind of line break out", () => {
    expect(commentSafe("a\r\nb\u2028c\rd")).toBe("a b c d");
  });

  test("WHERE lines line the names up", () => {
    expect(whereClause([req("region"), req("count", "int"), req("my name")])).toBe(
      "WHERE region = '<region>'\n  AND count = <count>\n  AND \"my name\" = '<my name>'",
    );
  });

  test("the pull and describe statements quote what needs it", () => {
    expect(pullStatement("aws")).toBe("REGISTRY PULL aws;");
    expect(pullStatement("my-provider")).toBe('REGISTRY PULL "my-provider";');
    expect(describeStatement(path)).toBe("DESCRIBE EXTENDED aws.ec2.instances;");
  });
});

describe("buildStatementTemplate per verb", () => {
  const H = "-- aws.ec2.instances, method m";
  const FILL = " Fill in each <placeholder> before running.";
  test.each<[string, string, MethodFieldInfo[], string[]]>([
    ["SELECT with outputs and required inputs", "select", [out("id"), req("region"), out("my col")],
      [`${H} (SELECT).${FILL}`, "SELECT", "  id,", '  "my col"', "FROM aws.ec2.instances", "WHERE region = '<region>';"]],
    ["SELECT without outputs or inputs", "SELECT", [],
      [`${H} (SELECT).`, "SELECT", "  *", "FROM aws.ec2.instances;"]],
    ["INSERT with required inputs", "insert", [req("name"), opt("tag"), req("size", "int")],
      [`${H} (INSERT).${FILL}`, "INSERT INTO aws.ec2.instances (", "  name,", "  size", ")", "SELECT", "  '<name>',", "  <size>;"]],
    ["INSERT with only optional inputs lists them all", "INSERT", [opt("a"), opt("b")],
      [`${H} (INSERT).${FILL}`, "INSERT INTO aws.ec2.instances (", "  a,", "  b", ")", "SELECT", "  '<a>',", "  '<b>';"]],
    ["INSERT without inputs", "INSERT", [out("x")],
      [`${H} (INSERT).${FILL}`, "INSERT INTO aws.ec2.instances (", "  <field>", ")", "SELECT", "  '<value>';"]],
    ["UPDATE", "update", [req("id"), opt("name"), opt("size", "int")],
      [`${H} (UPDATE).${FILL}`, "-- Keep only the fields to change in SET.", "UPDATE aws.ec2.instances", "SET", "  name = '<name>',", "  size = <size>", "WHERE id = '<id>';"]],
    ["UPDATE without optional inputs", "UPDATE", [],
      [`${H} (UPDATE).${FILL}`, "-- Keep only the fields to change in SET.", "UPDATE aws.ec2.instances", "SET", "  <field> = '<value>';"]],
    ["REPLACE", "replace", [req("id")],
      [`${H} (REPLACE).${FILL}`, "-- Keep only the fields to change in SET.", "REPLACE aws.ec2.instances", "SET", "  <field> = '<value>'", "WHERE id = '<id>';"]],
    ["DELETE", "delete", [req("id"), req("zone")],
      [`${H} (DELETE).${FILL}`, "DELETE FROM aws.ec2.instances", "WHERE id = '<id>'", "  AND zone = '<zone>';"]],
    ["DELETE without inputs", "DELETE", [], [`${H} (DELETE).`, "DELETE FROM aws.ec2.instances;"]],
    ["EXEC with required inputs", "exec", [req("id"), opt("force")],
      [`${H} (EXEC).${FILL}`, "EXEC aws.ec2.instances.m", "  @id = '<id>';"]],
    ["EXEC without required inputs", "EXEC", [opt("x")], [`${H} (EXEC).`, "EXEC aws.ec2.instances.m;"]],
    ["another verb", "merge", [req("id")], [`${H} (MERGE).`, "-- There is no template for the verb MERGE."]],
  ])("%s", (_name, verb, fields, lines) => {
    expect(buildStatementTemplate(path, verb, "m", fields)).toBe(lines.join("\n") + "\n");
  });

  test("a note line goes between the header and the body", () => {
    expect(buildStatementTemplate(path, "DELETE", "m", [], "-- note")).toBe(`${H} (DELETE).\n-- note\nDELETE FROM aws.ec2.instances;\n`);
  });

  test("EXEC quotes an unusual method name in the body", () => {
    expect(buildStatementTemplate(path, "EXEC", "do-it", [])).toContain('EXEC aws.ec2.instances."do-it";');
  });

  test("names with line breaks stay inside their comments and quotes", () => {
    const chosen = { name: "m", sqlVerb: "SELECT", requiredParams: [], description: "" };
    const other = { name: "o\nDROP TABLE z", sqlVerb: "SELECT", requiredParams: ["k\nDROP"], description: "" };
    const text = buildStatementTemplate(
      { provider: "p", service: "s\nDROP TABLE x", resource: "r" },
      "select",
      "m\nDROP TABLE y",
      [req("id")],
      otherSelectMethodsNote([chosen, other], chosen),
    );
    const lines = text.split("\n");
    expect(lines[0]).toBe('-- p."s DROP TABLE x".r, method m DROP TABLE y (SELECT). Fill in each <placeholder> before running.');
    expect(lines[1]).toBe("-- Other SELECT methods, with what each requires: o DROP TABLE z (k DROP).");
    // Past the comments, the service's line break stays inside its quoted identifier.
    expect(lines.slice(2).join("\n")).toBe('SELECT\n  *\nFROM p."s\nDROP TABLE x".r\nWHERE id = \'<id>\';\n');
  });
});

describe("choosing the SELECT method", () => {
  const m = (name: string, sqlVerb: string, requiredParams: string[]): MethodInfo => ({ name, sqlVerb, requiredParams, description: "" });
  const methods = [m("get", "select", ["a", "b"]), m("zlist", "SELECT", []), m("create", "INSERT", []), m("list", "Select", [])];

  test("fewest required parameters, then first by name; the others in the engine's order", () => {
    const chosen = pickSelectMethod(methods)!;
    expect(chosen.name).toBe("list");
    expect(otherSelectMethodsNote(methods, chosen)).toBe("-- Other SELECT methods, with what each requires: get (a, b); zlist.");
  });

  test("no SELECT method gives none; a single one gives no note", () => {
    expect(pickSelectMethod([m("create", "INSERT", [])])).toBeNull();
    expect(otherSelectMethodsNote([m("only", "SELECT", [])], m("only", "SELECT", []))).toBe("");
  });
});
