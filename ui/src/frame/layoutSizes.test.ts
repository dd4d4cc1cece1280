import { clampEditorHeight, clampExplorerWidth, parseExplorerWidth, readExplorerWidth } from "./layoutSizes";

describe("explorer width from storage", () => {
  test.each([
    [null, 300],
    ["1000", 640],
    ["100", 160],
    ["420", 420],
    ["250.5", 250.5],
    ["abc", 300],
    ["0", 300],
    ["-5", 300],
    ["", 300],
    ["Infinity", 300],
    ["NaN", 300],
  ])("%j opens at %d", (stored, width) => {
    expect(parseExplorerWidth(stored)).toBe(width);
  });

  test("unreadable storage gives 300", () => {
    expect(
      readExplorerWidth(() => {
        throw new Error("denied");
      }),
    ).toBe(300);
  });
});

test.each([
  [clampExplorerWidth, -5000, 160],
  [clampExplorerWidth, 5000, 640],
  [clampEditorHeight, 10, 80],
  [clampEditorHeight, 5000, 1200],
  [clampEditorHeight, 500, 500],
])("%o clamps %d to %d", (clamp, value, expected) => {
  expect(clamp(value)).toBe(expected);
});
