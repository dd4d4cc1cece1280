import { effectiveTheme, parseThemeChoice, readThemeChoice, writeThemeChoice } from "./themeChoice";

describe("theme choice", () => {
  test.each([
    ["light", "light"],
    ["dark", "dark"],
    ["system", "system"],
    ["Dark", "system"],
    ["LIGHT", "system"],
    [" dark", "system"],
    ["", "system"],
    [null, "system"],
  ] as const)("stored %j reads as %s", (stored, choice) => {
    expect(parseThemeChoice(stored)).toBe(choice);
  });

  test.each([
    ["light", false, "light"],
    ["light", true, "light"],
    ["dark", false, "dark"],
    ["system", false, "light"],
    ["system", true, "dark"],
  ] as const)("%s with the system dark=%s draws %s", (choice, dark, theme) => {
    expect(effectiveTheme(choice, dark)).toBe(theme);
  });

  test("unreadable or unwritable storage falls back without throwing", () => {
    const broken = () => {
      throw new DOMException("denied", "SecurityError");
    };
    expect(readThemeChoice(broken)).toBe("system");
    expect(() => writeThemeChoice("dark", broken)).not.toThrow();
  });

  test("a written choice is read back", () => {
    localStorage.clear();
    writeThemeChoice("dark");
    expect(readThemeChoice()).toBe("dark");
    expect(localStorage.getItem("workbench.theme")).toBe("dark");
  });
});
