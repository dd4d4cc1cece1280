import { useCallback, useEffect, useRef, useState } from "react";
import { LIST } from "./libraryList";

export interface ScrollWindow {
  /** Attach to the scrolling element. */
  ref: (element: HTMLElement | null) => void;
  /** How far down the element is scrolled, in pixels. */
  scrollTop: number;
  /** The element's visible height: the last one measured, kept while it is hidden. */
  viewHeight: number;
}

/** Follows an element's scroll position and visible height, for drawing only what is in view. */
export function useScrollWindow(): ScrollWindow {
  const [scrollTop, setScrollTop] = useState(0);
  const [viewHeight, setViewHeight] = useState<number>(LIST.assumedViewHeight);
  const detach = useRef<(() => void) | null>(null);

  const ref = useCallback((element: HTMLElement | null) => {
    detach.current?.();
    detach.current = null;
    if (!element) return;
    const measure = () => {
      // A hidden view measures 0: it keeps the height it had.
      if (element.clientHeight > 0) setViewHeight(element.clientHeight);
    };
    const onScroll = () => setScrollTop(element.scrollTop);
    measure();
    element.addEventListener("scroll", onScroll, { passive: true });
    const observer = typeof ResizeObserver !== "undefined" ? new ResizeObserver(measure) : null;
    observer?.observe(element);
    detach.current = () => {
      element.removeEventListener("scroll", onScroll);
      observer?.disconnect();
    };
  }, []);

  useEffect(() => () => detach.current?.(), []);
  return { ref, scrollTop, viewHeight };
}
