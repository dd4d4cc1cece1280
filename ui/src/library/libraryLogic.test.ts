import { describe, expect, test } from "vitest";
import { allProvidersInstalled, entrySearchText, filterLibrary, groupByUseCase, missingProviders, searchWords, useCaseOf } from "./libraryFilter";
import { LIST, layoutGroups, listedEntries, visibleSlices } from "./libraryList";
import { filterGroups, searchableGroups } from "./librarySearch";
import { libraryEditorText, statementPlaceholders } from "./libraryText";
import { libraryEntry } from "./testEntries";

const installed = new Set(["aws", "github"]);

describe("library filtering", () => {
  test("search words are lower-cased and split at any run of white space", () => {
    expect(searchWords("  Public\t  BUCKETS \n")).toEqual(["public", "buckets"]);
  });

  test("the search text joins the fields with line feeds, so a word never spans two", () => {
    const entry = libraryEntry("aws/s3/public", { title: "Public Buckets", providers: ["aws"], services: ["s3"], tags: ["security"] });
    expect(entrySearchText(entry)).toBe("aws/s3/public\npublic buckets\n\naws\ns3\nsecurity");
    expect(filterLibrary([entry], { search: "bucketsaws", installed, installedOnly: false })).toEqual([]);
  });

  const entries = [
    libraryEntry("aws/s3/public", { title: "Public buckets", providers: ["aws"], keywords: ["exposure"] }),
    libraryEntry("aws/ec2/idle", { title: "Idle instances", providers: ["aws"], description: "Instances with no traffic" }),
    libraryEntry("x/both", { title: "Cross", providers: ["aws", "azure"] }),
    libraryEntry("x/none", { title: "No provider" }),
    libraryEntry("gh/repos", { title: "Public repositories", providers: ["github"] }),
  ];
  test.each([
    ["", true, ["aws/s3/public", "aws/ec2/idle", "gh/repos"]],
    ["", false, ["aws/s3/public", "aws/ec2/idle", "x/both", "x/none", "gh/repos"]],
    ["  PUBLIC  ", true, ["aws/s3/public", "gh/repos"]],
    ["public aws", true, ["aws/s3/public"]],
    ["traffic instances", false, ["aws/ec2/idle"]],
    ["exposure missing", false, []],
    ["cross", true, []],
  ])("search %j with the box %s", (search, installedOnly, ids) => {
    expect(filterLibrary(entries, { search, installed, installedOnly }).map((e) => e.id)).toEqual(ids);
  });

  test("installed providers: all of them, compared exactly; an entry without providers never", () => {
    expect(allProvidersInstalled(libraryEntry("a", { providers: ["aws", "github"] }), installed)).toBe(true);
    expect(allProvidersInstalled(libraryEntry("a", { providers: ["AWS"] }), installed)).toBe(false);
    expect(allProvidersInstalled(libraryEntry("a"), installed)).toBe(false);
    expect(missingProviders(libraryEntry("a", { providers: ["okta", "aws", "azure"] }), installed)).toEqual(["okta", "azure"]);
  });
});

describe("library grouping", () => {
  test.each([
    [["inventory", "security"], "inventory"],
    [["cspm"], "security"],
    [["bootstrap", "analytics"], "lifecycle"],
    [["Security", "misc"], "other"],
    [[], "other"],
  ])("tags %j give the use case %s", (tags, key) => expect(useCaseOf(libraryEntry("a", { tags })).key).toBe(key));

  test("groups in the fixed order, Other last, empty ones left out; entries by first provider, then title", () => {
    const groups = groupByUseCase([
      libraryEntry("o1", { title: "Zeta", providers: ["aws"], tags: ["misc"] }),
      libraryEntry("i1", { title: "Beta", providers: ["github"], tags: ["inventory"] }),
      libraryEntry("s1", { title: "Beta", providers: ["aws"], tags: ["security"] }),
      libraryEntry("i2", { title: "Alpha", providers: ["github"], tags: ["inventory"] }),
      libraryEntry("i3", { title: "Omega", providers: [], tags: ["inventory"] }),
      libraryEntry("i4", { title: "Alpha", providers: ["aws", "github"], tags: ["inventory"] }),
      libraryEntry("i5", { title: "Alpha", providers: ["github"], tags: ["inventory"] }),
    ]);
    expect(groups.map((g) => [g.useCase.label, g.entries.map((e) => e.id)])).toEqual([
      ["Security", ["s1"]],
      ["Inventory", ["i3", "i4", "i2", "i5", "i1"]],
      ["Other", ["o1"]],
    ]);
  });
});

describe("library statements", () => {
  test.each([
    ["SELECT * FROM t WHERE a = '{{ org }}' AND b = '{{org}}' AND c = '{{2nd}}'", ["org"]],
    ["{{region}} {{ account_id }} {{dash-name}} {{region}}", ["region", "account_id", "dash-name"]],
    ["{ {x} } {{ }} {{a b}}", []],
  ])("placeholders of %j", (sql, names) => expect(statementPlaceholders(sql)).toEqual(names));

  test("the editor text: heading, what to replace, the trimmed statement and a final line feed", () => {
    const entry = libraryEntry("github/repos/public", { title: "Public repositories" });
    expect(libraryEditorText(entry, "\n  SELECT name FROM github.repos.repositories WHERE org = '{{org}}';  \n")).toBe(
      "-- Public repositories (query library: github/repos/public)\n" +
        "-- Replace each {{name}} before running: org.\n" +
        "SELECT name FROM github.repos.repositories WHERE org = '{{org}}';\n",
    );
    expect(libraryEditorText(entry, "SELECT 1;")).toBe("-- Public repositories (query library: github/repos/public)\nSELECT 1;\n");
  });

  test("a line break in a title cannot end the heading comment", () => {
    const text = libraryEditorText(libraryEntry("a/b", { title: "Bad\nDROP TABLE x; --\r\nmore" }), "SELECT 1;");
    expect(text.split("\n")[0]).toBe("-- Bad DROP TABLE x; -- more (query library: a/b)");
    expect(text.split("\n")).toHaveLength(3);
  });
});

describe("library list", () => {
  test("entries of one id get keys of their own, by occurrence in index order", () => {
    const listed = listedEntries([libraryEntry("a/b"), libraryEntry("c/d"), libraryEntry("a/b"), libraryEntry("a/b")]);
    expect(listed.map((e) => e.key)).toEqual(["0:a/b", "0:c/d", "1:a/b", "2:a/b"]);
    expect(listed[2]).toMatchObject({ id: "a/b", title: "a/b" });
  });

  test("filtering groups made once gives the groups of the filtered entries", () => {
    const entries = listedEntries(
      Array.from({ length: 60 }, (_, i) =>
        libraryEntry(`p${i % 4}/e/${i % 7}`, {
          title: ["Zeta", "alpha", "Beta", "beta", "Ål"][i % 5],
          providers: i % 6 === 0 ? [] : [["aws", "github", "Azure", "okta"][i % 4]],
          tags: [["inventory", "security", "misc", "analytics", "mutation"][i % 5]],
          keywords: [`k${i % 3}`],
        }),
      ),
    );
    const all = searchableGroups(groupByUseCase(entries));
    for (const filter of [
      { search: "", installed, installedOnly: true },
      { search: "k1", installed, installedOnly: false },
      { search: "BETA k2", installed, installedOnly: false },
      { search: "a", installed, installedOnly: true },
      { search: "e/ al", installed, installedOnly: false },
      // Matches at the first and last character of a line, and one that would span two lines.
      { search: "p0/", installed, installedOnly: false },
      { search: "k0", installed, installedOnly: false },
      { search: "k0p1", installed, installedOnly: false },
      { search: "nothing", installed, installedOnly: false },
    ]) {
      expect(filterGroups(all, filter)).toEqual(groupByUseCase(filterLibrary(entries, filter)));
    }
  });

  const groupsOf = (...sizes: number[]) =>
    sizes.map((size, g) => ({ useCase: { key: `g${g}`, label: `G${g}` }, entries: listedEntries(Array.from({ length: size }, (_, i) => libraryEntry(`g${g}/e${i}`))) }));

  test("groups stand one under the other: heading, rows, gap", () => {
    const layout = layoutGroups(groupsOf(2, 3));
    expect(layout.groups.map((g) => [g.top, g.height])).toEqual([
      [0, LIST.headingHeight + 2 * LIST.rowHeight + LIST.groupGap],
      [LIST.headingHeight + 2 * LIST.rowHeight + LIST.groupGap, LIST.headingHeight + 3 * LIST.rowHeight + LIST.groupGap],
    ]);
    expect(layout.height).toBe(2 * (LIST.headingHeight + LIST.groupGap) + 5 * LIST.rowHeight);
  });

  test("only the rows in view and the overscan either side are drawn, at every scroll position", () => {
    const layout = layoutGroups(groupsOf(1000, 5, 1000));
    const view = 440;
    const slices = (top: number) => visibleSlices(layout, top, view).map((s) => [s.placed.group.useCase.key, s.first, s.last]);
    expect(slices(0)).toEqual([["g0", 0, Math.ceil((view + LIST.overscan * LIST.rowHeight - LIST.headingHeight) / LIST.rowHeight)]]);
    // Halfway down the first group: the rows in view and ten either side.
    const top = LIST.headingHeight + 500 * LIST.rowHeight;
    expect(slices(top)).toEqual([["g0", 490, 500 + view / LIST.rowHeight + LIST.overscan]]);
    // Across the small middle group, whose heading and rows are all drawn with its neighbours' ends.
    const middle = layout.groups[1].top;
    const across = visibleSlices(layout, middle - 100, view);
    expect(across.map((s) => s.placed.group.useCase.key)).toEqual(["g0", "g1", "g2"]);
    expect(across[1]).toMatchObject({ first: 0, last: 5 });
    expect(across[0].last).toBe(1000);
    expect(across[2].first).toBe(0);
    // Past the end the view stays on the last rows.
    expect(slices(10 ** 9)).toEqual(slices(layout.height - view));
    expect(slices(layout.height - view).at(-1)).toEqual(["g2", 1000 - Math.ceil((view - LIST.groupGap) / LIST.rowHeight) - LIST.overscan, 1000]);
  });
});
