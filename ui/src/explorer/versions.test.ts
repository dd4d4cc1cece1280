import { providerNodes } from "./nodes";
import { compareVersions, newerVersion, updateCheckMessage } from "./versions";

describe("compareVersions", () => {
  test.each([
    ["v24.11.00039", "v24.11.00040", -1],
    ["1.10.0", "1.9.0", 1],
    ["1.2.3", "1.2.3", 0],
    [" 1.02.3 ", "v1.2.3", 0],
    ["0.0.99999999999999999999", "0.0.99999999999999999998", 1],
    ["1.2", "1.2.3", null],
    ["1.2.3.4", "1.2.3", null],
    ["1.2.3-beta", "1.2.4", null],
    ["V1.2.3", "1.2.4", null],
    ["", "1.2.3", null],
    ["1.2.3", "x", null],
  ])("%j against %j gives %s", (a, b, order) => {
    const result = compareVersions(a, b);
    expect(result === null ? null : Math.sign(result)).toBe(order);
  });
});

describe("updates", () => {
  const providers = providerNodes([
    { name: "aws", version: "v1.0.0" },
    { name: "azure", version: "2.0.0" },
    { name: "github", version: "0.9" },
  ]);

  test("a provider is offered the registry's version only when that is newer and comparable", () => {
    const registry = new Map([
      ["aws", "v1.0.1"],
      ["azure", "1.9.9"],
      ["github", "1.0.0"],
    ]);
    expect(providers.map((p) => newerVersion(p, registry))).toEqual(["v1.0.1", null, null]);
    expect(newerVersion(providers[0], new Map())).toBeNull();
  });

  test.each([
    [[], new Map(), "No provider is installed."],
    [providers, new Map([["aws", "v1.0.0"]]), "Every installed provider is at the version the registry has."],
    [
      providers,
      new Map([
        ["azure", "2.0.1"],
        ["aws", "1.1.0"],
      ]),
      "The registry has a newer version of aws, azure. Update it from its menu.",
    ],
  ])("update check message %#", (nodes, registry, message) => {
    expect(updateCheckMessage(nodes, registry)).toBe(message);
  });
});
