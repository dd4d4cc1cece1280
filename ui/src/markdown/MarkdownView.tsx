import { useMemo, useRef, type ReactNode } from "react";
import { ChartBlockView } from "../chat/results/ChartBlockView";
import type { ResultItem } from "../chat/results/resultItem";
import { CodeBox } from "./CodeBox";
import { closeOpenFence, isSqlBlock, splitGrowingText, type SplitText } from "./fences";
import { chunkGrowingText, type ChunkedText } from "./chunks";
import { MarkdownChunks } from "./MarkdownText";
import { useSlicedCount } from "./useSlicedCount";

/** The conversation's result sets for the chart fences of a text, and how to open one in the grid. */
export interface ChartContext<T extends ResultItem = ResultItem> {
  /** Tool-call items that finished with a table of at least one column, oldest first. */
  tables: readonly T[];
  onShowTable: (item: T) => void;
}

export interface MarkdownViewProps<T extends ResultItem = ResultItem> {
  /** The whole text received so far. */
  text: string;
  /** No more text will come (the turn has ended): a fence still open is drawn as if closed. */
  finished?: boolean;
  /** Called with the code of a SQL box. */
  onOpenInEditor: (sql: string) => void;
  /** Without it, chart fences are plain code boxes (the library's documents). */
  charts?: ChartContext<T>;
  /** Called after more of a text that arrived in a burst was put on the page. */
  onGrow?: () => void;
}

/** An assistant answer or a library document: text in the answer dialect, code boxes and charts. */
export function MarkdownView<T extends ResultItem = ResultItem>({ text, finished = false, onOpenInEditor, charts, onGrow }: MarkdownViewProps<T>) {
  // While an answer streams, each text extends the last one: only what follows its last closed
  // fence is split again, and the segments before it stay the same objects; the same holds for
  // the chunks of each text segment.
  const split = useRef<SplitText | null>(null);
  const chunked = useRef<(ChunkedText | null)[]>([]);
  const grown = useMemo(() => {
    split.current = splitGrowingText(split.current, text);
    return split.current.segments;
  }, [text]);
  const segments = useMemo(() => (finished ? closeOpenFence(grown) : grown), [grown, finished]);
  const parts = useMemo(
    () =>
      segments.map((segment, i) => {
        if (segment.kind !== "text") return 1;
        chunked.current[i] = chunkGrowingText(chunked.current[i] ?? null, segment.text);
        return chunked.current[i].chunks.length;
      }),
    [segments],
  );
  // A text chunk or a code box is one part; what arrives in a burst is mounted a slice at a time.
  let left = useSlicedCount(
    parts.reduce((sum, n) => sum + n, 0),
    onGrow,
  );
  if (segments.length === 0) return null;
  const views: ReactNode[] = [];
  for (let i = 0; i < segments.length && left > 0; i++) {
    const segment = segments[i];
    const count = Math.min(left, parts[i]);
    left -= count;
    if (segment.kind === "text") {
      views.push(<MarkdownChunks key={i} chunks={chunked.current[i]?.chunks ?? []} count={count} />);
    } else if (segment.language === "chart" && charts) {
      views.push(
        <ChartBlockView
          key={i}
          source={segment.code}
          open={segment.open === true}
          tables={charts.tables}
          onOpenInEditor={onOpenInEditor}
          onShowTable={charts.onShowTable}
        />,
      );
    } else {
      views.push(<CodeBox key={i} code={segment.code} onOpenInEditor={isSqlBlock(segment) ? onOpenInEditor : undefined} />);
    }
  }
  return (
    <div className="flex min-w-0 flex-col gap-1.5" data-markdown>
      {views}
    </div>
  );
}
