import { memo, useMemo } from "react";
import { parseMarkdown } from "./blocks";
import { splitAtBlankLines } from "./chunks";
import { MarkdownBlockView } from "./MarkdownBlockView";

// Each chunk is parsed once per distinct text, so while an answer streams only its growing last
// chunk is read again.
const MarkdownChunk = memo(function MarkdownChunk({ text }: { text: string }) {
  const blocks = useMemo(() => parseMarkdown(text), [text]);
  return blocks.map((block, i) => <MarkdownBlockView key={i} block={block} />);
});

/** The markdown rendering of one text segment; all of its text can be selected. */
export const MarkdownText = memo(function MarkdownText({ text }: { text: string }) {
  const chunks = useMemo(() => splitAtBlankLines(text), [text]);
  if (chunks.length === 0) return null;
  return (
    <div className="selectable flex flex-col gap-2">
      {chunks.map((chunk, i) => (
        <MarkdownChunk key={i} text={chunk} />
      ))}
    </div>
  );
});
