import { memo, useMemo } from "react";
import { chartTitle } from "../../charts/chartSpec";
import { Spinner } from "../../theme/icons";
import { buildChart } from "./buildChart";
import { ResultCard } from "./ResultCard";
import type { ResultItem } from "./resultItem";

export interface ChartBlockViewProps<T extends ResultItem = ResultItem> {
  /** The fence's body. */
  source: string;
  /** True while the fence's closing backticks have not arrived. */
  open: boolean;
  /** The conversation's result items with tables, oldest first. */
  tables: readonly T[];
  onOpenInEditor: (sql: string) => void;
  onShowTable: (item: T) => void;
}

function ChartBlock<T extends ResultItem>({ source, open, tables, onOpenInEditor, onShowTable }: ChartBlockViewProps<T>) {
  const built = useMemo(() => (open ? null : buildChart(source, tables)), [open, source, tables]);
  if (built === null) {
    return (
      <div data-chart-block="writing" className="flex items-center gap-2 rounded-lg border border-line bg-surface px-3 py-2 text-ink-muted">
        <Spinner />
        Drawing the chart
      </div>
    );
  }
  if (!built.ok) {
    return (
      <div data-chart-block="unread" className="rounded-lg border border-line bg-surface px-3 py-2">
        <div className="text-ink-muted">This chart could not be drawn. {built.message}</div>
        <pre className="selectable m-0 mt-1 max-h-40 overflow-auto font-mono text-[12px] break-words whitespace-pre-wrap">{source}</pre>
      </div>
    );
  }
  const { spec, data, item, model } = built.value;
  return (
    <div data-chart-block={spec.type}>
      <ResultCard
        title={chartTitle(spec)}
        columns={data.columns}
        rows={data.rows}
        totalRows={item?.table?.totalRows ?? null}
        sql={item?.sql ?? null}
        chart={model ? { model, xLabel: spec.xLabel, yLabel: spec.yLabel } : null}
        notes={model?.notes}
        onOpenInEditor={onOpenInEditor}
        onOpenGrid={item ? () => onShowTable(item) : undefined}
      />
    </div>
  );
}

const sameItems = (a: readonly unknown[], b: readonly unknown[]) => a.length === b.length && a.every((item, i) => item === b[i]);

/**
 * A chart fence of an answer: a placeholder while it is written, then its card or the reason it
 * could not be drawn. Streaming text after the fence does not build it again: it renders anew only
 * when its own props change, the result items compared one by one.
 */
export const ChartBlockView = memo(
  ChartBlock,
  (before, after) =>
    before.source === after.source &&
    before.open === after.open &&
    before.onOpenInEditor === after.onOpenInEditor &&
    before.onShowTable === after.onShowTable &&
    sameItems(before.tables, after.tables),
) as <T extends ResultItem>(props: ChartBlockViewProps<T>) => ReturnType<typeof ChartBlock>;
