import { cellCopyText, cellView, PRETTY_JSON_MAX_CHARS, VIEWER_SHOWN_CHARS, viewerContent } from "./cellView";

// A JSON array of exactly `length` characters: [1,1,...,1] padded with spaces before the bracket.
function jsonOfLength(length: number): string {
  const items = Math.floor((length - 2) / 2);
  const body = `[${Array(items).fill("1").join(",")}`;
  return body + " ".repeat(length - body.length - 1) + "]";
}

describe("the viewer's bounds", () => {
  test("JSON is laid out again up to the size bound, and shown as it came beyond it", () => {
    const within = jsonOfLength(PRETTY_JSON_MAX_CHARS);
    const beyond = jsonOfLength(PRETTY_JSON_MAX_CHARS + 1);
    expect(cellView(within).kind).toBe("json");
    expect(cellView(beyond)).toEqual({ kind: "text", text: beyond });
    expect(viewerContent(cellView(beyond))!.note).toBe(
      "JSON this long is shown as it came. Showing the first 100,000 characters of 1,000,001. Copy value copies all of it.",
    );
  });

  test.each([
    ["a short text", "abc", { whole: "abc", shown: "abc", note: null }],
    ["a text of exactly the shown length", "y".repeat(VIEWER_SHOWN_CHARS), { whole: "y".repeat(VIEWER_SHOWN_CHARS), shown: "y".repeat(VIEWER_SHOWN_CHARS), note: null }],
  ])("%s is shown whole", (_name, cell, content) => {
    expect(viewerContent(cellView(cell))).toEqual(content);
  });

  test("a 10 MB text shows its first part and copies the whole", () => {
    const cell = "lorem ipsum\n".repeat(873_814).slice(0, 10_485_760);
    const content = viewerContent(cellView(cell))!;
    expect(content.shown).toBe(cell.slice(0, VIEWER_SHOWN_CHARS));
    expect(content.whole).toBe(cell);
    expect(content.note).toBe("Showing the first 100,000 characters of 10,485,760. Copy value copies all of it.");
    expect(cellCopyText(cell)).toBe(cell);
  });

  test("the part shown never ends inside a surrogate pair", () => {
    const cell = "a".repeat(VIEWER_SHOWN_CHARS - 1) + "😀".repeat(10);
    const { shown } = viewerContent(cellView(cell))!;
    expect(shown).toBe("a".repeat(VIEWER_SHOWN_CHARS - 1));
  });

  test.each([
    [null, null],
    ['{"a":1}', '{\n  "a": 1\n}'],
    ["[oops]", "[oops]"],
  ])("the copy of %j is %j", (cell, copied) => {
    expect(cellCopyText(cell)).toBe(copied);
  });
});
