import { useLayoutEffect, useReducer, useRef } from "react";
import { FIRST_SLICE, nextSlice, partsToShow } from "./slices";

/**
 * Returns how many of `total` parts to mount: at most a slice more than the last render mounted,
 * the rest a slice per task, so that no task of the page is long, until all are mounted. `onGrow`
 * is called after each such task has mounted its slice (a change of the text has its own effects).
 */
export function useSlicedCount(total: number, onGrow?: () => void): number {
  const shown = useRef(0);
  const slice = useRef(FIRST_SLICE);
  const lastTotal = useRef(-1);
  const [, nextTask] = useReducer((n: number) => n + 1, 0);
  const started = performance.now();
  const count = partsToShow(shown.current, total, slice.current);

  useLayoutEffect(() => {
    const before = shown.current;
    const sameText = total === lastTotal.current;
    shown.current = count;
    lastTotal.current = total;
    if (count > before) {
      slice.current = nextSlice(slice.current, count - before, performance.now() - started);
      if (sameText) onGrow?.();
    }
    if (count >= total) return;
    const task = setTimeout(nextTask, 0);
    return () => clearTimeout(task);
  });
  return count;
}
