import type { CompletionContext, CompletionResult, CompletionSource } from "@codemirror/autocomplete";
import { emptyCatalog, type CompletionCatalog } from "./catalog";
import { completeFromCatalog, type CatalogKind } from "./completeFromCatalog";
import { quoteIdentifier } from "./sqlDialect";
import { statementSegment } from "./statementAtCursor";

const COMPLETION_TYPE: Record<CatalogKind, string> = {
  provider: "namespace",
  service: "namespace",
  resource: "class",
  field: "property",
};

/** A completion source over the catalog that `getCatalog` returns at each request. */
export function catalogCompletionSource(getCatalog: () => CompletionCatalog | null | undefined): CompletionSource {
  return (context: CompletionContext): CompletionResult | null => {
    const text = context.state.doc.toString();
    const segment = statementSegment(text, context.pos);
    const found = completeFromCatalog(getCatalog() ?? emptyCatalog, segment.before, segment.statement, context.explicit);
    if (!found) return null;
    return {
      from: context.pos - found.replaceLength,
      to: context.pos,
      options: found.options.map((option) => ({
        label: option.name,
        type: COMPLETION_TYPE[option.kind],
        detail: option.detail,
        apply: quoteIdentifier(option.name),
        boost: 10,
      })),
      validFor: /^[\w-]*$/,
    };
  };
}
