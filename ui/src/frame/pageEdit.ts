// The editing actions the page itself carries out when no editor of ours has the focus.

export type EditCommand = "undo" | "redo" | "cut" | "copy" | "selectAll";

/** The web view's own editing action on the focused element and the current selection. */
export function pageEditCommand(command: EditCommand): void {
  try {
    document.execCommand(command);
  } catch {
    // The web view refused the action; nothing to report.
  }
}
