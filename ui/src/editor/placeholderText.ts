/** Returns the empty editor's hint: a first statement for the installed providers. */
export function editorPlaceholderText(installed: readonly string[]): string {
  if (installed.length === 0) {
    return ["-- No provider is installed yet. This lists what the registry offers:", "-- REGISTRY LIST;"].join("\n");
  }
  const first = [...installed].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0))[0];
  return [
    "-- A statement to start from:",
    `-- SHOW SERVICES IN ${first};`,
    "-- Or right-click a resource in the explorer and choose Generate SELECT.",
  ].join("\n");
}
