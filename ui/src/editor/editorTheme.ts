import { HighlightStyle } from "@codemirror/language";
import { EditorView } from "@codemirror/view";
import { tags } from "@lezer/highlight";

const tint = (percent: number) => `color-mix(in srgb, var(--color-accent) ${percent}%, transparent)`;

// Colours are theme variables, so the editor follows the page's light and dark themes without rebuilding.
export const editorTheme = EditorView.theme({
  "&": { height: "100%", fontSize: "13px", backgroundColor: "var(--color-surface)", color: "var(--color-ink)" },
  "&.cm-focused": { outline: "none" },
  ".cm-scroller": { overflow: "auto", fontFamily: "var(--font-mono)", lineHeight: "1.55" },
  ".cm-content": { caretColor: "var(--color-ink)", padding: "6px 0" },
  ".cm-cursor, .cm-dropCursor": { borderLeftColor: "var(--color-ink)" },
  ".cm-placeholder": { color: "var(--color-ink-muted)", fontStyle: "italic" },
  ".cm-tooltip-autocomplete ul li[aria-selected]": {
    backgroundColor: "var(--color-brand)",
    color: "var(--color-on-brand)",
  },
  ".cm-completionDetail": { color: "inherit", opacity: "0.7" },
  ".cm-gutters": {
    backgroundColor: "var(--color-surface-alt)",
    color: "var(--color-ink-muted)",
    border: "none",
    borderRight: "1px solid var(--color-line)",
  },
  ".cm-activeLine": { backgroundColor: tint(7) },
  ".cm-activeLineGutter": { backgroundColor: tint(12) },
  "&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground, .cm-content ::selection":
    { backgroundColor: tint(30) },
  ".cm-matchingBracket": { backgroundColor: tint(22), outline: "none" },
  ".cm-panels": {
    backgroundColor: "var(--color-surface-alt)",
    color: "var(--color-ink)",
    borderColor: "var(--color-line)",
  },
  ".cm-tooltip": {
    backgroundColor: "var(--color-surface-alt)",
    color: "var(--color-ink)",
    border: "1px solid var(--color-line)",
  },
});

export const editorHighlightStyle = HighlightStyle.define([
  { tag: tags.keyword, color: "var(--syntax-keyword)", fontWeight: "600" },
  { tag: [tags.string, tags.special(tags.string)], color: "var(--syntax-string)" },
  { tag: [tags.number, tags.bool, tags.null], color: "var(--syntax-number)" },
  { tag: [tags.lineComment, tags.blockComment], color: "var(--syntax-comment)", fontStyle: "italic" },
  { tag: tags.typeName, color: "var(--syntax-type)" },
  { tag: tags.standard(tags.name), color: "var(--syntax-func)" },
  { tag: [tags.operator, tags.punctuation], color: "var(--color-ink-muted)" },
]);
