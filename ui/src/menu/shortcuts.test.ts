import { applicationMenus } from "./applicationMenus";
import { commandForKey, isMacUserAgent, shortcutLabel, type KeyPress } from "./shortcuts";

const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe("shortcutLabel", () => {
  test.each([
    [{ key: "n" }, false, "Ctrl+N"],
    [{ key: "," }, false, "Ctrl+,"],
    [{ key: "Enter", shift: true }, false, "Ctrl+Shift+Enter"],
    [{ key: "1" }, true, "Cmd+1"],
    [{ key: "n" }, true, "Cmd+N"],
    [{ key: "Enter", shift: true, handled: false }, true, "Cmd+Shift+Enter"],
  ])("%j on mac=%s reads %s", (shortcut, mac, words) => {
    expect(shortcutLabel(shortcut, mac)).toBe(words);
  });
});

describe("commandForKey on Linux (Ctrl)", () => {
  test.each([
    ["Ctrl+N", press("n", { ctrlKey: true }), "newChat"],
    ["Ctrl+N with Caps Lock", press("N", { ctrlKey: true }), "newChat"],
    ["Ctrl+,", press(",", { ctrlKey: true }), "openSettings"],
    ["Ctrl+1", press("1", { ctrlKey: true }), "showChat"],
    ["Ctrl+4", press("4", { ctrlKey: true }), "showLibrary"],
    ["Ctrl+P", press("p", { ctrlKey: true }), "goToResource"],
    ["Ctrl+B", press("b", { ctrlKey: true }), "toggleSidebar"],
    ["Ctrl+T", press("t", { ctrlKey: true }), "newTab"],
    ["Ctrl+Alt+N", press("n", { ctrlKey: true, altKey: true }), null],
    ["Ctrl+Meta+N", press("n", { ctrlKey: true, metaKey: true }), null],
    ["Ctrl+Shift+N", press("N", { ctrlKey: true, shiftKey: true }), null],
    ["Meta+N", press("n", { metaKey: true }), null],
    ["plain N", press("n"), null],
    ["Ctrl+Enter stays with the editor", press("Enter", { ctrlKey: true }), null],
    ["Ctrl+Shift+Enter stays with the editor", press("Enter", { ctrlKey: true, shiftKey: true }), null],
    ["Ctrl+Z stays with the focused element", press("z", { ctrlKey: true }), null],
    ["Ctrl+C stays with the focused element", press("c", { ctrlKey: true }), null],
    ["Ctrl+A stays with the focused element", press("a", { ctrlKey: true }), null],
  ])("%s", (_name, event, id) => {
    expect(commandForKey(event, false)).toBe(id);
  });
});

describe("commandForKey where isMac (Cmd)", () => {
  test.each([
    ["Cmd+N", press("n", { metaKey: true }), "newChat"],
    ["Ctrl+N", press("n", { ctrlKey: true }), null],
    ["Cmd+Ctrl+N", press("n", { metaKey: true, ctrlKey: true }), null],
    ["Cmd+2", press("2", { metaKey: true }), "showExplorer"],
  ])("%s", (_name, event, id) => {
    expect(commandForKey(event, true)).toBe(id);
  });
});

test.each([
  ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)", false],
  ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)", true],
  ["something MAC-like", true],
])("isMac for %j is %s", (agent, mac) => {
  expect(isMacUserAgent(agent)).toBe(mac);
});

test("every bound shortcut is unique among the frame's keys", () => {
  const seen = new Set<string>();
  for (const menu of applicationMenus)
    for (const entry of menu.entries)
      if (entry.kind === "command" && entry.shortcut && entry.shortcut.handled !== false) {
        const key = `${entry.shortcut.shift ? "shift+" : ""}${entry.shortcut.key}`;
        expect(seen.has(key)).toBe(false);
        seen.add(key);
      }
});
