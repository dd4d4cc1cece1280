import { describe, expect, it } from "vitest";
import { catalogFromExplorer, emptyCatalog, type CatalogNode, type CatalogNodeState } from "./catalog";

const node = (id: string, kind: string, label: string, detail = "", children?: CatalogNode[]): CatalogNode => ({
  id,
  kind,
  label,
  detail,
  children,
});
const loaded = (...nodes: CatalogNode[]): CatalogNodeState => ({ status: "loaded", nodes });

const roots = [node("p:github", "provider", "github", "v1"), node("p:aws", "provider", "aws", "v2")];
const states = new Map<string, CatalogNodeState>([
  ["p:github", loaded(node("s:github.repos", "service", "repos"))],
  ["s:github.repos", loaded(node("r:github.repos.repos", "resource", "repos"))],
  ["p:aws", { status: "loading" }],
  ["fg:github.repos.repos", loaded(node("f:github.repos.repos:name", "field", "name", "string"))],
  ["mg:github.repos.repos", loaded(node("m:github.repos.repos.list", "method", "list"))],
  [
    "m:github.repos.repos.list",
    loaded(
      node("ig:github.repos.repos.list", "inputsGroup", "Inputs", "1, 1 required", [
        node("mp:github.repos.repos.list:input_required:owner", "param", "owner", "required string"),
      ]),
      node("og:github.repos.repos.list", "outputsGroup", "Outputs", "2", [
        node("mp:github.repos.repos.list:output:name", "param", "name", "string"),
        node("mp:github.repos.repos.list:output:stars", "param", "stars", "integer"),
      ]),
    ),
  ],
]);

describe("catalog from the explorer", () => {
  const catalog = catalogFromExplorer(roots, states);

  it("lists providers in tree order and only loaded children", () => {
    expect(catalog.providers).toEqual(["github", "aws"]);
    expect(catalog.services("github")).toEqual(["repos"]);
    expect(catalog.services("aws")).toBeUndefined();
    expect(catalog.resources("github", "repos")).toEqual(["repos"]);
    expect(catalog.resources("github", "issues")).toBeUndefined();
  });

  it("collects fields first, then method parameters not already present", () => {
    expect(catalog.fields("github", "repos", "repos")).toEqual([
      { name: "name", type: "string" },
      { name: "owner", type: "required string" },
      { name: "stars", type: "integer" },
    ]);
    expect(catalog.fields("github", "repos", "other")).toBeUndefined();
  });

  it("reads a plain object of states as well as a map", () => {
    expect(catalogFromExplorer(roots, Object.fromEntries(states)).services("github")).toEqual(["repos"]);
  });

  it("has nothing when empty", () => {
    expect(emptyCatalog.providers).toEqual([]);
    expect(emptyCatalog.fields("a", "b", "c")).toBeUndefined();
  });
});
