import { LanguageSupport } from "@codemirror/language";
import type { CompletionCatalog } from "./catalog";
import { catalogCompletionSource } from "./catalogCompletion";
import { engineKeywordSource } from "./keywordCompletion";
import { engineDialect } from "./sqlDialect";

/** The engine's SQL with catalog names first and keywords second as completion sources. */
export function sqlLanguageSupport(getCatalog: () => CompletionCatalog | null | undefined): LanguageSupport {
  const language = engineDialect.language;
  return new LanguageSupport(language, [
    language.data.of({ autocomplete: catalogCompletionSource(getCatalog) }),
    language.data.of({ autocomplete: engineKeywordSource() }),
  ]);
}
