import { useCallback, useEffect, useRef } from "react";

/**
 * Returns a ref callback that reports the element's size in whole pixels now and on every change
 * a resize observer sees (where the platform has one).
 */
export function useMeasuredSize<T extends HTMLElement>(report: (size: { width: number; height: number }) => void) {
  const observer = useRef<ResizeObserver | null>(null);
  const latest = useRef(report);
  latest.current = report;

  const ref = useCallback((element: T | null) => {
    observer.current?.disconnect();
    observer.current = null;
    if (!element) return;
    const measure = () => {
      const box = element.getBoundingClientRect();
      latest.current({ width: Math.round(box.width), height: Math.round(box.height) });
    };
    measure();
    if (typeof ResizeObserver !== "undefined") {
      observer.current = new ResizeObserver(measure);
      observer.current.observe(element);
    }
  }, []);

  useEffect(() => () => observer.current?.disconnect(), []);
  return ref;
}
