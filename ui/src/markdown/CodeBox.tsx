import { IconButton } from "../theme/IconButton";
import { OpenInEditorIcon } from "../theme/icons";

export interface CodeBoxProps {
  code: string;
  /** Given for SQL boxes: the corner button passes the code exactly as held. */
  onOpenInEditor?: (code: string) => void;
}

/** A fence's body as written: not highlighted, selectable, scrolling beyond 240 px. */
export function CodeBox({ code, onOpenInEditor }: CodeBoxProps) {
  return (
    <div className="relative rounded-lg border border-line bg-surface" data-code-box={onOpenInEditor ? "sql" : "code"}>
      <pre
        className={`selectable m-0 max-h-60 overflow-auto p-2 font-mono text-[12px] break-words whitespace-pre-wrap ${
          onOpenInEditor ? "pr-8" : ""
        }`}
      >
        {code}
      </pre>
      {onOpenInEditor ? (
        <IconButton label="Open in editor" onClick={() => onOpenInEditor(code)} className="absolute top-1 right-1">
          <OpenInEditorIcon />
        </IconButton>
      ) : null}
    </div>
  );
}
