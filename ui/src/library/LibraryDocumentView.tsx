import { useCallback } from "react";
import type { LibraryEntry } from "../backend/types";
import { MarkdownView } from "../markdown/MarkdownView";
import { OpenInEditorIcon, Spinner } from "../theme/icons";
import { missingProviders } from "./libraryFilter";
import { libraryEditorText, statementPlaceholders } from "./libraryText";
import type { LibraryDocumentState } from "./useLibraryDocument";

interface LibraryDocumentViewProps {
  entry: LibraryEntry;
  document: LibraryDocumentState;
  installed: ReadonlySet<string>;
  onOpenStatement: (text: string) => void;
  onAddProvider: () => void;
}

function kindText(entry: LibraryEntry): string {
  const kind = entry.mutation ? "Mutation, as the library marks it" : entry.verb || "Not stated";
  return entry.status !== "" ? `${kind}, ${entry.status}` : kind;
}

function Fact({ term, children, mono = false }: { term: string; children: string; mono?: boolean }) {
  return (
    <>
      <dt className="text-ink-muted">{term}</dt>
      <dd className={`m-0 min-w-0 break-words ${mono ? "selectable font-mono" : ""}`}>{children}</dd>
    </>
  );
}

/** The selected entry: what it does, its facts, what it needs installed and its document. */
export function LibraryDocumentView({ entry, document, installed, onOpenStatement, onAddProvider }: LibraryDocumentViewProps) {
  const statement = document.status === "loaded" ? document.document.statement : null;
  const toFill = statement !== null ? statementPlaceholders(statement) : entry.requiredParams;
  const missing = missingProviders(entry, installed);
  const openCode = useCallback((sql: string) => onOpenStatement(libraryEditorText(entry, sql)), [entry, onOpenStatement]);

  return (
    <div className="mx-auto max-w-[860px] px-6 py-4" data-library-entry={entry.id}>
      <div className="flex items-start gap-4">
        <div className="min-w-0 flex-1">
          <h2 className="m-0 text-[17px] font-semibold">{entry.title}</h2>
          <p className="selectable m-0 mt-1 text-ink-muted">{entry.description}</p>
        </div>
        <button
          type="button"
          title="Puts the statement in a new editor tab. It runs when you run it."
          disabled={statement === null}
          onClick={() => statement !== null && openCode(statement)}
          className="flex h-7 shrink-0 items-center gap-1.5 rounded bg-brand px-3 text-on-brand disabled:opacity-50"
        >
          <OpenInEditorIcon /> Open in editor
        </button>
      </div>
      <dl className="mt-3 grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-[12px]">
        <Fact term="Entry" mono>
          {entry.id}
        </Fact>
        <Fact term="Providers" mono>
          {entry.providers.join(", ")}
        </Fact>
        {toFill.length > 0 ? (
          <Fact term="To fill in" mono>
            {toFill.join(", ")}
          </Fact>
        ) : null}
        <Fact term="Kind">{kindText(entry)}</Fact>
      </dl>
      {missing.length > 0 ? (
        <div className="mt-3 flex items-center gap-3 rounded border border-line bg-surface-alt px-3 py-2">
          <span className="min-w-0 flex-1">
            This needs <span className="font-mono">{missing.join(", ")}</span>, which {missing.length === 1 ? "is" : "are"} not installed.
          </span>
          <button type="button" onClick={onAddProvider} className="h-7 shrink-0 rounded border border-line bg-surface px-3 hover:bg-surface-sunken">
            Add provider
          </button>
        </div>
      ) : null}
      <div className="mt-4 border-t border-line pt-4">
        {document.status === "loading" ? (
          <div className="flex items-center gap-1 text-ink-muted">
            <Spinner /> Fetching the entry
          </div>
        ) : document.status === "error" ? (
          <div className="selectable text-danger">{document.message}</div>
        ) : (
          <MarkdownView text={document.document.markdown} onOpenInEditor={openCode} />
        )}
      </div>
    </div>
  );
}
