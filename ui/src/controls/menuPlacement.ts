const MARGIN = 4;

/** Returns the top-left corner that keeps a menu of the given size wholly inside the window. */
export function placeMenu(
  x: number,
  y: number,
  menuWidth: number,
  menuHeight: number,
  windowWidth: number,
  windowHeight: number,
): { left: number; top: number } {
  return {
    left: Math.max(MARGIN, Math.min(x, windowWidth - menuWidth - MARGIN)),
    top: Math.max(MARGIN, Math.min(y, windowHeight - menuHeight - MARGIN)),
  };
}
