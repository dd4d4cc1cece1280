import type { CompletionContext, CompletionSource } from "@codemirror/autocomplete";
import { keywordCompletionSource } from "@codemirror/lang-sql";
import { engineDialect } from "./sqlDialect";

const AFTER_DOTTED_NAME = /\.[\w-]*$/;

/** Upper-case keyword completion that stays quiet after "name." so only catalog names show there. */
export function engineKeywordSource(): CompletionSource {
  const keywords = keywordCompletionSource(engineDialect, true);
  return (context: CompletionContext) => {
    const line = context.state.doc.lineAt(context.pos);
    const before = line.text.slice(0, context.pos - line.from);
    if (AFTER_DOTTED_NAME.test(before)) return null;
    return keywords(context);
  };
}
