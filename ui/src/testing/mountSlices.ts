import { act } from "@testing-library/react";
import { vi } from "vitest";

/**
 * Under fake timers, lets an answer put on the page in slices finish: runs the pending timers, and
 * the ones their renders start, until none is left.
 */
export function mountAllSlices(): void {
  while (vi.getTimerCount() > 0) act(() => vi.runOnlyPendingTimers());
}
