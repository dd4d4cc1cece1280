import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { GRID } from "./columnWidths";
import {
  clampOffset,
  offsetAfterKey,
  offsetFromScrollTop,
  scrollGeometry,
  scrollTopFromOffset,
  wheelPixels,
  type ScrollGeometry,
} from "./rowScroll";

/** The view's height assumed until the scroll container is measured. */
const ASSUMED_VIEW_HEIGHT = 480;

export interface RowScroll {
  geometry: ScrollGeometry;
  /** How far down the rows the view is, in row pixels. */
  offset: number;
  /** The scroll container's scroll position, in body pixels. */
  scrollTop: number;
  /** Attach to the scroll container. */
  ref: (element: HTMLElement | null) => void;
  /** The container's key handler: scrolls by keys when the body is compressed. */
  onKeyDown: (event: KeyboardEvent<HTMLElement>) => void;
}

/**
 * Keeps a grid's row offset and its scroll position together. With a body as tall as the rows
 * the two are one and the page scrolls natively. With a compressed body the scroll bar maps
 * proportionally, while the wheel and the keys move the rows pixel for pixel as they would
 * without compression.
 */
export function useRowScroll(rowCount: number): RowScroll {
  const [element, setElement] = useState<HTMLElement | null>(null);
  const [viewHeight, setViewHeight] = useState(ASSUMED_VIEW_HEIGHT);
  const [position, setPositionState] = useState({ offset: 0, scrollTop: 0 });
  // Rows streaming in move nothing: an unchanged position must not draw the grid again.
  const setPosition = useCallback(
    (next: { offset: number; scrollTop: number }) =>
      setPositionState((shown) => (shown.offset === next.offset && shown.scrollTop === next.scrollTop ? shown : next)),
    [],
  );
  const geometry = scrollGeometry(rowCount, viewHeight);
  // Read by the event handlers; the scroll position we last set ourselves tells our own scroll
  // events from the user's.
  const live = useRef({ geometry, offset: 0, ownTop: 0 });
  live.current.geometry = geometry;

  const show = useCallback((target: HTMLElement, offset: number) => {
    const g = live.current.geometry;
    const kept = clampOffset(g, offset);
    const top = scrollTopFromOffset(g, kept);
    if (Math.abs(target.scrollTop - top) >= 1) target.scrollTop = top;
    live.current.offset = kept;
    live.current.ownTop = target.scrollTop;
    setPosition({ offset: kept, scrollTop: target.scrollTop });
  }, [setPosition]);

  // Rows that stream in, or a view that changes size, keep the rows in view where they are.
  useLayoutEffect(() => {
    if (element) show(element, live.current.offset);
  }, [element, show, geometry.rowsHeight, geometry.viewHeight]);

  useEffect(() => {
    if (!element) return;
    const measure = () => {
      const height = element.clientHeight - GRID.headerHeight;
      if (height > 0) setViewHeight(height);
    };
    measure();
    const onScroll = () => {
      const g = live.current.geometry;
      const top = element.scrollTop;
      // A scroll the grid did not make itself (the scroll bar, a script) maps proportionally.
      if (g.ratio === 1 || Math.abs(top - live.current.ownTop) >= 1) live.current.offset = offsetFromScrollTop(g, top);
      live.current.ownTop = top;
      setPosition({ offset: live.current.offset, scrollTop: top });
    };
    const onWheel = (event: WheelEvent) => {
      const g = live.current.geometry;
      if (g.ratio === 1 || event.ctrlKey) return;
      const dy = wheelPixels(event.deltaY, event.deltaMode, g.viewHeight);
      if (dy === 0) return;
      event.preventDefault();
      const dx = wheelPixels(event.deltaX, event.deltaMode, element.clientWidth);
      if (dx !== 0) element.scrollLeft += dx;
      show(element, live.current.offset + dy);
    };
    element.addEventListener("scroll", onScroll, { passive: true });
    element.addEventListener("wheel", onWheel, { passive: false });
    const observer = typeof ResizeObserver !== "undefined" ? new ResizeObserver(measure) : null;
    observer?.observe(element);
    return () => {
      element.removeEventListener("scroll", onScroll);
      element.removeEventListener("wheel", onWheel);
      observer?.disconnect();
    };
  }, [element, show, setPosition]);

  const onKeyDown = useCallback(
    (event: KeyboardEvent<HTMLElement>) => {
      const g = live.current.geometry;
      if (g.ratio === 1 || event.defaultPrevented || !element) return;
      // Keys typed into a control (the header's sort buttons) keep their own meaning.
      if (event.target instanceof HTMLElement && event.target.closest("button, input, select, textarea")) return;
      const next = offsetAfterKey(g, live.current.offset, event);
      if (next === null) return;
      event.preventDefault();
      show(element, next);
    },
    [element, show],
  );

  return { geometry, offset: position.offset, scrollTop: position.scrollTop, ref: setElement, onKeyDown };
}
