import { useCallback, useEffect, useRef, useState } from "react";
import { GRID } from "./columnWidths";

/**
 * Returns a ref callback for an element and that element's width in whole pixels:
 * 720 until measured, then kept current by a resize observer where the platform has one.
 */
export function useElementWidth<T extends HTMLElement>(): [(element: T | null) => void, number] {
  const [width, setWidth] = useState<number>(GRID.assumedContainerWidth);
  const observer = useRef<ResizeObserver | null>(null);

  const ref = useCallback((element: T | null) => {
    observer.current?.disconnect();
    observer.current = null;
    if (!element) return;
    const measure = () => {
      const measured = Math.round(element.getBoundingClientRect().width);
      if (measured > 0) setWidth(measured);
    };
    measure();
    if (typeof ResizeObserver !== "undefined") {
      observer.current = new ResizeObserver(measure);
      observer.current.observe(element);
    }
  }, []);

  useEffect(() => () => observer.current?.disconnect(), []);
  return [ref, width];
}
