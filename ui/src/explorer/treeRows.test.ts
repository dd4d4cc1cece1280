import type { NodeState } from "./explorerStore";
import { providerNodes, resourceGroups, resourceNodes, serviceNodes, type ExplorerNode } from "./nodes";
import { filteredRows, filterHint, filterNote, highlightParts, visibleRows, type TreeRow } from "./treeRows";

const providers = providerNodes([
  { name: "aws", version: "1" },
  { name: "github", version: "2" },
]);
const awsServices = serviceNodes("aws", ["ec2", "s3"].map((name) => ({ name, id: "", title: "", description: "" })));
const ec2Resources = resourceNodes("aws", "ec2", ["instances", "volumes"].map((name) => ({ name, id: "", description: "" })));
const loaded = (nodes: readonly ExplorerNode[]): NodeState => ({ status: "loaded", nodes });
const states = new Map<string, NodeState>([
  ["p:aws", loaded(awsServices)],
  ["s:aws.ec2", loaded(ec2Resources)],
  ["r:aws.ec2.instances", loaded(resourceGroups({ provider: "aws", service: "ec2", resource: "instances" }))],
  ["p:github", { status: "error", message: "boom" }],
]);
const show = (rows: TreeRow[]) => rows.map((r) => `${"  ".repeat(r.depth)}${r.node.label}${r.expanded ? "-" : ""}${r.matched ? "*" : ""}`);

describe("rows without a filter", () => {
  test.each([
    [[], ["aws", "github"]],
    [["p:aws"], ["aws-", "  ec2", "  s3", "github"]],
    [["p:aws", "s:aws.ec2"], ["aws-", "  ec2-", "    instances", "    volumes", "  s3", "github"]],
    [["s:aws.ec2"], ["aws", "github"]],
    [["p:github"], ["aws", "github-"]],
  ])("expanded %j", (open, expected) => {
    expect(show(visibleRows(providers, new Set(open), states))).toEqual(expected);
  });

  test("an expanded row carries its state; a collapsed one none", () => {
    const rows = visibleRows(providers, new Set(["p:github"]), states);
    expect(rows[1].state).toEqual({ status: "error", message: "boom" });
    expect(rows[0].state).toBeUndefined();
  });
});

describe("rows while filtering", () => {
  test.each([
    ["a matching service shows under its provider, drawn expanded though closed", "s3", [], ["aws-", "  s3*"]],
    ["a provider matches alone when not expanded", "git", [], ["github*"]],
    ["a matching node the user opened keeps its subtree", "ec2", ["s:aws.ec2"], ["aws-", "  ec2-*", "    instances", "    volumes"]],
    ["matching nodes at several levels", "s", ["p:aws"], ["aws-*", "  ec2-", "    instances*", "    volumes*", "  s3*"]],
    ["groups and their contents never match", "fields", ["r:aws.ec2.instances"], []],
  ])("%s", (_name, needle, open, expected) => {
    expect(show(filteredRows(providers, needle, new Set(open), states).rows)).toEqual(expected);
  });

  test("at most the cap is shown, and the total counts every matching row", () => {
    const many = providerNodes(Array.from({ length: 1000 }, (_, i) => ({ name: `p${i}`, version: "" })));
    const { rows, total } = filteredRows(many, "p", new Set(), new Map());
    expect(rows).toHaveLength(400);
    expect(total).toBe(1000);
    expect(filterNote(rows.length, total)).toBe("Showing the first 400 of 1,000 rows. Type more to narrow the list.");
  });

  test.each([
    [0, 0, "Nothing that has been loaded matches."],
    [3, 3, null],
  ])("note for %i of %i", (shown, total, note) => {
    expect(filterNote(shown, total)).toBe(note);
  });

  test.each([
    ["", null, 5, null],
    ["x", { done: 2, total: 9 }, 5, "Reading resources: 2 of 9 services. Esc stops."],
    ["x", null, 5, "Resources are searched in opened services. Enter reads the other 5."],
    ["x", null, 0, null],
  ])("hint for %j", (needle, reading, unread, hint) => {
    expect(filterHint(needle, reading, unread)).toBe(hint);
  });

  test.each([
    ["Instances", " STAN ", { before: "In", match: "stan", after: "ces" }],
    ["aaa", "a", { before: "", match: "a", after: "aa" }],
    ["abc", "x", null],
    ["abc", "  ", null],
  ])("highlight of %j in %j", (text, highlight, parts) => {
    expect(highlightParts(text, highlight)).toEqual(parts);
  });
});
