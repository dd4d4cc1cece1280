import { useMemo, useState, type KeyboardEvent, type PointerEvent } from "react";
import { useElementWidth } from "../results/useElementWidth";
import { ChartAxes } from "./ChartAxes";
import { ChartLegend, type SwatchShape } from "./ChartLegend";
import { ChartTooltip } from "./ChartTooltip";
import type { CartesianModel } from "./chartTypes";
import { keyboardHover, pointerHover, stepIndex, tooltipRows, type Hover } from "./hover";
import { layoutHorizontal } from "./layoutHorizontal";
import { layoutVertical } from "./layoutVertical";
import { HoverMarks, SeriesMarks } from "./SeriesMarks";

const SWATCH: Record<CartesianModel["type"], SwatchShape> = { bar: "box", area: "box", line: "line", scatter: "dot" };
const KIND: Record<CartesianModel["type"], string> = { bar: "Bar", line: "Line", area: "Area", scatter: "Scatter" };

export interface CartesianChartProps {
  model: CartesianModel;
  title: string;
  xLabel: string | null;
  yLabel: string | null;
}

/** A bar, line, area or scatter chart as inline SVG, readable with the pointer and the arrow keys. */
export function CartesianChart({ model, title, xLabel, yLabel }: CartesianChartProps) {
  const [wrapperRef, width] = useElementWidth<HTMLDivElement>();
  const [hover, setHover] = useState<Hover | null>(null);
  const hasX = xLabel !== null;
  const hasY = yLabel !== null;
  const layout = useMemo(
    () => (model.horizontal ? layoutHorizontal : layoutVertical)(model, width, { x: hasX, y: hasY }),
    [model, width, hasX, hasY],
  );
  const { frame } = layout;
  const names = model.series.map((s) => s.name);

  const onPointerMove = (event: PointerEvent<SVGRectElement>) => {
    const svg = event.currentTarget.ownerSVGElement!;
    const box = svg.getBoundingClientRect();
    const scale = box.width > 0 ? frame.width / box.width : 1;
    const x = (event.clientX - box.left) * scale;
    const y = (event.clientY - box.top) * scale;
    setHover(pointerHover(model, layout, x, y));
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Escape") {
      setHover(null);
      return;
    }
    const index = stepIndex(hover?.index ?? null, event.key, model.labels.length);
    if (index === undefined) return;
    event.preventDefault();
    setHover(keyboardHover(model, layout, index));
  };

  const rows = hover ? tooltipRows(model, hover) : [];
  return (
    <div className="flex flex-col gap-1">
      <ChartLegend names={names} shape={SWATCH[model.type]} />
      <div
        ref={wrapperRef}
        role="group"
        tabIndex={0}
        aria-label={`${title}. Use the arrow keys to read the values.`}
        onKeyDown={onKeyDown}
        onBlur={() => setHover(null)}
        className="relative w-full"
        data-chart-kind={model.type}
      >
        <svg
          role="img"
          aria-label={`${title}. ${KIND[model.type]} chart of ${names.join(", ")} over ${model.labels.length} points. The same values are in the table view.`}
          width={frame.width}
          height={frame.height}
          viewBox={`0 0 ${frame.width} ${frame.height}`}
          className="block h-auto max-w-full"
        >
          <ChartAxes layout={layout} xLabel={xLabel} yLabel={yLabel} />
          <HoverMarks model={model} layout={layout} hover={hover} stage="band" />
          <SeriesMarks model={model} layout={layout} />
          <HoverMarks model={model} layout={layout} hover={hover} stage="point" />
          <rect
            x={frame.left}
            y={frame.top}
            width={frame.plotWidth}
            height={frame.plotHeight}
            fill="transparent"
            onPointerMove={onPointerMove}
            onPointerLeave={() => setHover(null)}
          />
        </svg>
        {hover && rows.length > 0 ? (
          <ChartTooltip x={hover.x} y={hover.y} chartWidth={frame.width} title={model.labels[hover.index]} rows={rows} />
        ) : null}
      </div>
    </div>
  );
}
