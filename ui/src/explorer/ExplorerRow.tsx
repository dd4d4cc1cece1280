import type { KeyboardEvent, MouseEvent } from "react";
import type { ProviderIcon } from "../backend/types";
import { CheckIcon, ChevronDownIcon, ChevronRightIcon, CopyIcon, MoreIcon, Spinner } from "../theme/icons";
import { HighlightedText } from "./HighlightedText";
import { NodeBadge, VerbBadge } from "./NodeBadge";
import { nodeTooltip } from "./nodes";
import type { TreeRow } from "./treeRows";

export interface ExplorerRowProps {
  row: TreeRow;
  selected: boolean;
  copied: boolean;
  icon?: ProviderIcon;
  /** The registry's newer version of this provider, or null. */
  updateTo: string | null;
  highlight: string;
  hasMenu: boolean;
  onToggle: () => void;
  onOpen: () => void;
  onClose: () => void;
  onInsert: () => void;
  onCopy: () => void;
  onMenu: (x: number, y: number) => void;
}

const stripButton =
  "inline-flex h-5 w-5 items-center justify-center rounded text-ink-muted hover:bg-surface hover:text-ink";

export function ExplorerRow(p: ExplorerRowProps) {
  const { node, depth, expanded, state } = p.row;
  const indent = 6 + 14 * depth;
  const loading = state?.status === "loading";

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.target !== e.currentTarget) return;
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      p.onToggle();
    } else if (e.key === "ArrowRight" && node.expandable && !expanded) {
      e.preventDefault();
      p.onOpen();
    } else if (e.key === "ArrowLeft" && expanded) {
      e.preventDefault();
      p.onClose();
    } else if (e.key === "ContextMenu" || (e.key === "F10" && e.shiftKey)) {
      e.preventDefault();
      const rect = e.currentTarget.getBoundingClientRect();
      p.onMenu(rect.left + indent + 20, rect.bottom);
    }
  };

  const stop = (e: MouseEvent) => e.stopPropagation();

  return (
    <>
      <div
        role="treeitem"
        aria-level={depth + 1}
        aria-expanded={node.expandable ? expanded : undefined}
        aria-selected={p.selected}
        tabIndex={0}
        data-node={node.id}
        title={nodeTooltip(node, p.icon)}
        style={{ paddingLeft: indent }}
        className={[
          "group relative flex h-[22px] cursor-default items-center gap-1 pr-1 hover:bg-surface-sunken",
          p.selected ? "bg-surface-sunken before:absolute before:inset-y-0 before:left-0 before:w-0.5 before:bg-accent" : "",
        ].join(" ")}
        onClick={p.onToggle}
        onDoubleClick={() => {
          if (!node.expandable && node.copyText !== null) p.onInsert();
        }}
        onContextMenu={(e) => {
          e.preventDefault();
          p.onMenu(e.clientX, e.clientY);
        }}
        onKeyDown={onKeyDown}
      >
        <span className="inline-flex h-4 w-4 shrink-0 items-center justify-center text-ink-muted">
          {node.expandable ? loading ? <Spinner /> : expanded ? <ChevronDownIcon /> : <ChevronRightIcon /> : null}
        </span>
        <NodeBadge kind={node.kind} icon={p.icon} />
        {node.kind === "method" && node.verb ? <VerbBadge verb={node.verb} /> : null}
        <span className="min-w-0 shrink truncate font-mono text-[12px]">
          {p.row.matched ? <HighlightedText text={node.label} highlight={p.highlight} /> : node.label}
        </span>
        {node.detail ? <span className="min-w-0 shrink-[1000] truncate text-[11px] text-ink-muted">{node.detail}</span> : null}
        {p.updateTo !== null ? (
          <span
            title={`The registry has ${p.updateTo}. Installed: ${node.detail}`}
            className="shrink-0 rounded-sm border border-accent px-1 text-[9px] font-bold text-accent"
          >
            UPDATE
          </span>
        ) : null}
        <span
          className={[
            "absolute inset-y-0 right-0 items-center gap-0.5 bg-surface-sunken px-0.5",
            p.copied ? "flex" : "hidden group-focus-within:flex group-hover:flex",
          ].join(" ")}
        >
          {node.copyText !== null ? (
            <button
              type="button"
              title={`Copy ${node.copyText}`}
              aria-label={`Copy ${node.copyText}`}
              className={stripButton}
              onClick={(e) => {
                stop(e);
                p.onCopy();
              }}
              onDoubleClick={stop}
            >
              {p.copied ? <CheckIcon className="text-ok" /> : <CopyIcon />}
            </button>
          ) : null}
          {p.hasMenu ? (
            <button
              type="button"
              title="More actions"
              aria-label={`More actions for ${node.label}`}
              aria-haspopup="menu"
              className={stripButton}
              onClick={(e) => {
                stop(e);
                const rect = e.currentTarget.getBoundingClientRect();
                p.onMenu(rect.left, rect.bottom);
              }}
              onDoubleClick={stop}
            >
              <MoreIcon />
            </button>
          ) : null}
        </span>
      </div>
      {expanded && state?.status === "error" ? (
        <div className="selectable py-0.5 text-[12px] text-danger" style={{ paddingLeft: indent + 20 }}>
          {state.message}
        </div>
      ) : null}
      {expanded && state?.status === "loaded" && state.nodes.length === 0 ? (
        <div className="py-0.5 text-[12px] text-ink-muted italic" style={{ paddingLeft: indent + 20 }}>
          Nothing here
        </div>
      ) : null}
    </>
  );
}
