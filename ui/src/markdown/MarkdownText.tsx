import { memo, useMemo, useRef } from "react";
import { parseMarkdown } from "./blocks";
import { chunkGrowingText, type ChunkedText } from "./chunks";
import { MarkdownBlockView } from "./MarkdownBlockView";

// Each chunk is parsed once per distinct text, so while an answer streams only its growing last
// chunk is read again.
const MarkdownChunk = memo(function MarkdownChunk({ text }: { text: string }) {
  const blocks = useMemo(() => parseMarkdown(text), [text]);
  return blocks.map((block, i) => <MarkdownBlockView key={i} block={block} />);
});

/** The first `count` of a text's chunks, rendered; all of their text can be selected. */
export function MarkdownChunks({ chunks, count = chunks.length }: { chunks: readonly string[]; count?: number }) {
  if (count === 0) return null;
  return (
    <div className="selectable flex flex-col gap-2">
      {chunks.slice(0, count).map((chunk, i) => (
        <MarkdownChunk key={i} text={chunk} />
      ))}
    </div>
  );
}

/** The markdown rendering of one text segment; all of its text can be selected. */
export const MarkdownText = memo(function MarkdownText({ text }: { text: string }) {
  // A growing text is split again only after its last blank line; the chunks before it stay the
  // same strings, so their views are not rendered again.
  const chunked = useRef<ChunkedText | null>(null);
  const chunks = useMemo(() => {
    chunked.current = chunkGrowingText(chunked.current, text);
    return chunked.current.chunks;
  }, [text]);
  return <MarkdownChunks chunks={chunks} />;
});
