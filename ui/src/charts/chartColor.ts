/** Returns the palette colour of series or slice number `index`: --chart-1 to --chart-8 in turn. */
export function chartColor(index: number): string {
  return `var(--chart-${(index % 8) + 1})`;
}
