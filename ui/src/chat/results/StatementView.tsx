import { IconButton } from "../../theme/IconButton";
import { OpenInEditorIcon } from "../../theme/icons";

export interface StatementViewProps {
  sql: string;
  /** A small caption above the statement, such as "Equivalent SQL". */
  label?: string;
  onOpen?: () => void;
}

/** A statement in a selectable, wrapping block, with an "Open in editor" button when it can open. */
export function StatementView({ sql, label, onOpen }: StatementViewProps) {
  return (
    <div className="relative border-t border-line bg-surface-alt" data-statement-view>
      {label ? <div className="px-2 pt-1.5 text-[11px] tracking-wide text-ink-muted uppercase">{label}</div> : null}
      <pre className="selectable m-0 max-h-48 overflow-auto py-1.5 pr-8 pl-2 font-mono text-[12px] break-words whitespace-pre-wrap">{sql}</pre>
      {onOpen ? (
        <IconButton label="Open in editor" onClick={onOpen} className="absolute top-1 right-1">
          <OpenInEditorIcon />
        </IconButton>
      ) : null}
    </div>
  );
}
