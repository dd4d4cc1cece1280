import { chosenCommands, disabledCommands, editorTextFor, runPullsProvider } from "./frameRules";

const summary = (completed: number) => ({ statements: 1, completed, failed: false, abandoned: false, elapsedMs: 1 });

describe("runPullsProvider", () => {
  test.each([
    ["registry pull aws;", summary(1), true],
    ["REGISTRY  PULL aws", summary(1), true],
    ["select 1;\nregistry\tpull github", summary(2), true],
    ["registrypull aws", summary(1), false],
    ["myregistry pull aws", summary(1), false],
    ["registry pulled", summary(1), false],
    ["registry pull aws", summary(0), false],
    ["registry pull aws", null, false],
  ])("%j with %j reloads=%s", (text, s, expected) => {
    expect(runPullsProvider(text, s)).toBe(expected);
  });
});

test.each([
  ["select 1", "select 1;\n"],
  ["  select 1;  ", "select 1;\n"],
  ["select 1;", "select 1;\n"],
  ["\n select 2 \n", "select 2;\n"],
])("openInEditor text for %j", (input, text) => {
  expect(editorTextFor(input)).toBe(text);
});

describe("menu state", () => {
  test.each([
    ["starting", { busy: true, running: false, runInProgress: false }, ["restartEngine", "reloadCredentials", "run", "runSelection", "addProvider", "checkUpdates"]],
    ["failed", { busy: false, running: false, runInProgress: false }, ["run", "runSelection", "addProvider", "checkUpdates"]],
    ["running", { busy: false, running: true, runInProgress: false }, []],
    ["running a statement", { busy: false, running: true, runInProgress: true }, ["run", "runSelection"]],
    ["restarting while running", { busy: true, running: true, runInProgress: false }, ["restartEngine", "reloadCredentials"]],
  ])("%s", (_name, flags, ids) => {
    expect([...disabledCommands(flags)].sort()).toEqual([...ids].sort());
  });

  test.each([
    ["light", "themeLight"],
    ["dark", "themeDark"],
    ["system", "themeSystem"],
  ] as const)("theme %s ticks %s only", (choice, id) => {
    expect([...chosenCommands(choice)]).toEqual([id]);
  });
});
