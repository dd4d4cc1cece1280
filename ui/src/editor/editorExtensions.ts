import { syntaxHighlighting } from "@codemirror/language";
import { Compartment, EditorState, Prec, type Extension } from "@codemirror/state";
import { EditorView, keymap, placeholder } from "@codemirror/view";
import { basicSetup } from "./basicSetup";
import type { CompletionCatalog } from "./catalog";
import { editorHighlightStyle, editorTheme } from "./editorTheme";
import { sqlLanguageSupport } from "./sqlLanguage";
import { currentStatement } from "./statementAtCursor";

/** Returns the main selection's text, or the whole document when it is empty; not trimmed. */
export function runTextOf(state: EditorState): string {
  const { from, to } = state.selection.main;
  return from === to ? state.doc.toString() : state.sliceDoc(from, to);
}

/** Returns the main selection's text, or the statement at the cursor when nothing is selected. */
export function selectionOrStatementOf(state: EditorState): string {
  const { from, to, head } = state.selection.main;
  return from === to ? currentStatement(state.doc.toString(), head) : state.sliceDoc(from, to);
}

/** Callbacks read through a getter so a new prop never rebuilds the view. */
export interface EditorCallbacks {
  onRun(text: string): void;
  onChange(text: string): void;
  catalog(): CompletionCatalog | null | undefined;
}

/** Returns the placeholder extension for `sample`, or nothing when it is empty. */
export function placeholderExtension(sample: string | undefined): Extension {
  return sample ? placeholder(sample) : [];
}

/** Returns every extension of one editor, in the order that gives the run keys precedence. */
export function editorExtensions(callbacks: () => EditorCallbacks, placeholderSlot: Compartment): Extension[] {
  return [
    Prec.highest(
      keymap.of([
        {
          key: "Mod-Enter",
          run: (view) => {
            callbacks().onRun(runTextOf(view.state));
            return true;
          },
        },
        {
          key: "Mod-Shift-Enter",
          run: (view) => {
            callbacks().onRun(selectionOrStatementOf(view.state));
            return true;
          },
        },
      ]),
    ),
    basicSetup,
    sqlLanguageSupport(() => callbacks().catalog()),
    placeholderSlot.of([]),
    syntaxHighlighting(editorHighlightStyle),
    editorTheme,
    EditorView.updateListener.of((update) => {
      if (update.docChanged) callbacks().onChange(update.state.doc.toString());
    }),
  ];
}
