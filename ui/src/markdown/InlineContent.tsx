import type { InlineNode } from "./inline";

/** Draws inline nodes. Links show their target as a tooltip and are not followed. */
export function InlineContent({ nodes }: { nodes: readonly InlineNode[] }) {
  return nodes.map((node, i) => {
    switch (node.kind) {
      case "text":
        return node.text;
      case "code":
        return (
          <code key={i} className="rounded bg-surface-sunken px-1 font-mono text-[12px] break-words">
            {node.text}
          </code>
        );
      case "strong":
        return (
          <strong key={i}>
            <InlineContent nodes={node.children} />
          </strong>
        );
      case "em":
        return (
          <em key={i}>
            <InlineContent nodes={node.children} />
          </em>
        );
      case "link":
        return (
          <span key={i} title={node.url} data-link-target={node.url} className="text-accent underline">
            <InlineContent nodes={node.children} />
          </span>
        );
    }
  });
}
