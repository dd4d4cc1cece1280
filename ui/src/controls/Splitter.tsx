import { useRef, type PointerEvent } from "react";

export interface SplitterProps {
  orientation: "vertical" | "horizontal";
  label: string;
  /** Called with each pointer movement along the axis, relative to the previous one, in px. */
  onResize: (delta: number) => void;
}

/** A 4 px bar between two panes; the owner clamps and stores the size. */
export function Splitter({ orientation, label, onResize }: SplitterProps) {
  const last = useRef<number | null>(null);
  const vertical = orientation === "vertical";
  const coordinate = (e: PointerEvent) => (vertical ? e.clientX : e.clientY);

  const end = () => {
    last.current = null;
  };

  return (
    <div
      role="separator"
      aria-label={label}
      aria-orientation={orientation}
      className={
        (vertical ? "w-1 cursor-col-resize" : "h-1 cursor-row-resize") +
        " shrink-0 bg-line hover:bg-accent/60 touch-none"
      }
      onPointerDown={(e) => {
        e.preventDefault();
        e.currentTarget.setPointerCapture?.(e.pointerId);
        last.current = coordinate(e);
      }}
      onPointerMove={(e) => {
        if (last.current === null) return;
        const now = coordinate(e);
        const delta = now - last.current;
        last.current = now;
        if (delta !== 0) onResize(delta);
      }}
      onPointerUp={end}
      onPointerCancel={end}
    />
  );
}
