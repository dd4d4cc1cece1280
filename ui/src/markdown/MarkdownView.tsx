import { useMemo, useRef } from "react";
import { ChartBlockView } from "../chat/results/ChartBlockView";
import type { ResultItem } from "../chat/results/resultItem";
import { CodeBox } from "./CodeBox";
import { closeOpenFence, isSqlBlock, splitGrowingText, type SplitText } from "./fences";
import { MarkdownText } from "./MarkdownText";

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
}

/** An assistant answer or a library document: text in the answer dialect, code boxes and charts. */
export function MarkdownView<T extends ResultItem = ResultItem>({ text, finished = false, onOpenInEditor, charts }: MarkdownViewProps<T>) {
  // While an answer streams, each text extends the last one: only what follows its last closed
  // fence is split again, and the segments before it stay the same objects.
  const split = useRef<SplitText | null>(null);
  const grown = useMemo(() => {
    split.current = splitGrowingText(split.current, text);
    return split.current.segments;
  }, [text]);
  const segments = useMemo(() => (finished ? closeOpenFence(grown) : grown), [grown, finished]);
  if (segments.length === 0) return null;
  return (
    <div className="flex min-w-0 flex-col gap-1.5" data-markdown>
      {segments.map((segment, i) => {
        if (segment.kind === "text") return <MarkdownText key={i} text={segment.text} />;
        if (segment.language === "chart" && charts) {
          return (
            <ChartBlockView
              key={i}
              source={segment.code}
              open={segment.open === true}
              tables={charts.tables}
              onOpenInEditor={onOpenInEditor}
              onShowTable={charts.onShowTable}
            />
          );
        }
        return <CodeBox key={i} code={segment.code} onOpenInEditor={isSqlBlock(segment) ? onOpenInEditor : undefined} />;
      })}
    </div>
  );
}
