import { describe, expect, it } from "vitest";
import type { CompletionCatalog } from "./catalog";
import { completeFromCatalog } from "./completeFromCatalog";

const catalog: CompletionCatalog = {
  providers: ["github", "aws", "azure"],
  services: (p) => (p === "github" ? ["repos", "issues"] : undefined),
  resources: (p, s) => (p === "github" && s === "repos" ? ["repos", "my-res", "1st"] : undefined),
  fields: (p, s, r) =>
    p === "github" && s === "repos" && r === "repos"
      ? [
          { name: "name", type: "string" },
          { name: "stars", type: "integer" },
        ]
      : p === "github" && s === "repos" && r === "my-res"
        ? [{ name: "name", type: "text" }, { name: "owner", type: "text" }]
        : undefined,
};

const names = (before: string, statement = before, explicit = false) =>
  completeFromCatalog(catalog, before, statement, explicit)?.options.map((o) => `${o.kind}:${o.name}`) ?? null;

describe("completion from the catalog", () => {
  it.each([
    ["after FROM: providers sorted", "SELECT * FROM g", ["provider:aws", "provider:azure", "provider:github"]],
    ["after a provider and dot: its services", "SELECT * FROM github.", ["service:issues", "service:repos"]],
    ["provider qualifier anywhere", "SELECT github.re", ["service:issues", "service:repos"]],
    ["two qualifiers: resources", "select * from github.repos.", ["resource:1st", "resource:my-res", "resource:repos"]],
    ["three qualifiers: nothing", "SELECT * FROM a.b.c.", null],
    ["services not loaded: nothing", "SELECT * FROM aws.", null],
    ["SHOW ... IN: providers", "SHOW RESOURCES IN ", ["provider:aws", "provider:azure", "provider:github"]],
    ["IN outside SHOW: no reference", "SELECT 1 WHERE x in ", null],
    ["DESCRIBE EXTENDED", "describe  extended ", ["provider:aws", "provider:azure", "provider:github"]],
    ["EXTENDED without DESCRIBE", "show extended ", null],
    ["quoted qualifier", 'SELECT * FROM "github".', ["service:issues", "service:repos"]],
    ["inside a string", "SELECT * FROM github WHERE a = 'github.", null],
    ["after two dashes on the line", "SELECT 1 -- from ", null],
    ["dashes inside a closed string do not count", "SELECT '--' FROM ", ["provider:aws", "provider:azure", "provider:github"]],
  ])("%s", (_name, before, expected) => {
    expect(names(before)).toEqual(expected);
  });

  it("replaces only the partial name", () => {
    expect(completeFromCatalog(catalog, "SELECT * FROM github.rep", "", false)?.replaceLength).toBe(3);
  });

  it("offers fields of every resource the statement names, first seen wins", () => {
    const statement = 'SELECT na FROM github.repos.repos JOIN github.repos."my-res" ON 1';
    expect(names("SELECT na", statement)).toEqual(["field:name", "field:stars", "field:owner"]);
    expect(completeFromCatalog(catalog, "SELECT na", statement, false)?.options[0].detail).toBe("string");
  });

  it("answers after a long literal without rescanning it from every position", () => {
    // Before, each keystroke here took on the order of a minute.
    const before = `SELECT '${"a".repeat(100_000)}' FROM gi`;
    expect(names(before)).toEqual(["provider:aws", "provider:azure", "provider:github"]);
    expect(names(`${before} x`)).toBeNull();
  });

  it("offers fields on an empty word only when asked explicitly", () => {
    const statement = "SELECT  FROM github.repos.repos";
    expect(names("SELECT ", statement, false)).toBeNull();
    expect(names("SELECT ", statement, true)).toEqual(["field:name", "field:stars"]);
  });
});
