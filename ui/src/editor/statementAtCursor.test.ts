import { EditorSelection, EditorState } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { runTextOf, selectionOrStatementOf } from "./editorExtensions";
import { currentStatement, statementSegment } from "./statementAtCursor";

// The cursor is written as "|" in each document.
function stateAt(doc: string): EditorState {
  const pos = doc.indexOf("|");
  return EditorState.create({ doc: doc.replace("|", ""), selection: { anchor: pos } });
}

describe("statement at the cursor", () => {
  it.each([
    ["right behind the first semicolon", "SELECT 1;| SELECT 2;", "SELECT 1"],
    ["start of the next line", "SELECT 1;\n|SELECT 2;", "SELECT 2"],
    ["end of text after a trailing line break", "SELECT 1;\nSELECT 2;\n|", "SELECT 2"],
    ["behind a semicolon and blanks", "SELECT 1;   |SELECT 2;", "SELECT 1"],
    ["inside the second statement", "SELECT 1;\nSELECT |2;", "SELECT 2"],
    ["semicolon inside a string splits", "SELECT 'a;b|';", "b'"],
    ["empty document", "|", ""],
    ["only semicolons and blanks", " ;; |", ""],
    ["new line after the only statement", "SELECT 1;\n|", "SELECT 1"],
  ])("%s", (_name, doc, expected) => {
    const state = stateAt(doc);
    expect(selectionOrStatementOf(state)).toBe(expected);
    expect(currentStatement(state.doc.toString(), state.selection.main.head)).toBe(expected);
  });

  it("runs exactly the untrimmed main selection with both keys", () => {
    const state = EditorState.create({
      doc: "SELECT 1;\n  SELECT 2  ;\n",
      selection: EditorSelection.create([EditorSelection.range(10, 21), EditorSelection.cursor(0)], 0),
      extensions: EditorState.allowMultipleSelections.of(true),
    });
    expect(runTextOf(state)).toBe("  SELECT 2 ");
    expect(selectionOrStatementOf(state)).toBe("  SELECT 2 ");
  });

  it("runs the whole untrimmed document when nothing is selected", () => {
    expect(runTextOf(stateAt("  SELECT 1;| SELECT 2;\n"))).toBe("  SELECT 1; SELECT 2;\n");
  });

  it("gives the segment's part before the cursor", () => {
    expect(statementSegment("SELECT 1; SELECT na FROM x", 19)).toEqual({
      statement: " SELECT na FROM x",
      before: " SELECT na",
      start: 9,
    });
  });
});
