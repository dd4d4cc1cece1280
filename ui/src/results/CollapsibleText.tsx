import { useState } from "react";
import { collapsedText } from "./panelLogic";

export interface CollapsibleTextProps {
  label: string;
  text: string;
  tone: "warn" | "muted";
}

/** A labelled box of notice or engine text, cut to 8 lines or 1200 characters until expanded. */
export function CollapsibleText({ label, text, tone }: CollapsibleTextProps) {
  const [expanded, setExpanded] = useState(false);
  const collapsed = collapsedText(text);
  return (
    <div>
      <div className={`text-[11px] ${tone === "warn" ? "text-warn" : "text-ink-muted"}`}>{label}</div>
      <pre className="selectable rounded border border-line bg-surface-alt p-2 font-mono text-[12px] break-all whitespace-pre-wrap">
        {collapsed && !expanded ? collapsed.text : text}
      </pre>
      {collapsed ? (
        <button type="button" className="text-[12px] text-accent underline" onClick={() => setExpanded(!expanded)}>
          {expanded ? "Show less" : `Show all (${collapsed.lines} lines)`}
        </button>
      ) : null}
    </div>
  );
}
