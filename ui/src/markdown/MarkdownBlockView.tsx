import type { ListItem, MarkdownBlock } from "./blocks";
import { InlineContent } from "./InlineContent";

const HEADING_SIZE = { 1: "text-[17px]", 2: "text-[15px]", 3: "text-[13px]" } as const;

/** Returns each item's marker: depth-0 items of an ordered list count up from `start`, all others "-". */
export function listMarkers(ordered: boolean, start: number, items: readonly ListItem[]): string[] {
  let number = start;
  return items.map((item) => (ordered && item.depth === 0 ? `${number++}.` : "-"));
}

/** Draws one block of the answer dialect. */
export function MarkdownBlockView({ block }: { block: MarkdownBlock }) {
  switch (block.kind) {
    case "paragraph":
      return (
        <p className="m-0 leading-relaxed break-words">
          {block.lines.map((line, i) => (
            <span key={i}>
              {i > 0 ? <br /> : null}
              <InlineContent nodes={line} />
            </span>
          ))}
        </p>
      );
    case "heading":
      return (
        <div role="heading" aria-level={block.level + 1} className={`mt-1 font-semibold ${HEADING_SIZE[block.level]}`}>
          <InlineContent nodes={block.content} />
        </div>
      );
    case "rule":
      return <hr className="my-1 h-px border-0 bg-line" />;
    case "list":
      return <ListView block={block} />;
    case "table":
      return <TableView block={block} />;
  }
}

function ListView({ block }: { block: Extract<MarkdownBlock, { kind: "list" }> }) {
  const markers = listMarkers(block.ordered, block.start, block.items);
  return (
    <div role="list" className="flex flex-col gap-1">
      {block.items.map((item, i) => (
        <div key={i} role="listitem" className="flex" style={{ paddingLeft: item.depth * 20 }}>
          <span className="w-4 shrink-0 text-right text-ink-muted tabular-nums">{markers[i]}</span>
          <span className="ml-2 min-w-0 leading-relaxed break-words">
            <InlineContent nodes={item.content} />
          </span>
        </div>
      ))}
    </div>
  );
}

function TableView({ block }: { block: Extract<MarkdownBlock, { kind: "table" }> }) {
  return (
    <div className="max-w-full overflow-x-auto rounded border border-line">
      <table className="w-full border-collapse text-[12px]">
        <thead>
          <tr>
            {block.header.map((cell, i) => (
              <th key={i} className="border-b border-line bg-surface-alt px-2 py-1 text-left font-semibold">
                <InlineContent nodes={cell} />
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {block.rows.map((row, r) => (
            <tr key={r} className="border-b border-line last:border-b-0">
              {row.map((cell, c) => (
                <td key={c} className="px-2 py-1 align-top break-words">
                  <InlineContent nodes={cell} />
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
