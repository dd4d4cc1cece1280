import type { RunSummary } from "../backend/types";
import type { ThemeChoice } from "../theme/themeChoice";
import type { CommandId } from "../menu/applicationMenus";

const REGISTRY_PULL = /\bregistry\s+pull\b/i;

/** Whether a finished run should make the explorer reload its providers. */
export function runPullsProvider(text: string, summary: RunSummary | null): boolean {
  return summary !== null && summary.completed > 0 && REGISTRY_PULL.test(text);
}

/** The text `openInEditor` puts in a new tab: trimmed, ending with ";" and a line break. */
export function editorTextFor(statement: string): string {
  const trimmed = statement.trim();
  return `${trimmed.endsWith(";") ? trimmed : `${trimmed};`}\n`;
}

export interface EngineFlags {
  /** A restart asked for by the page is in flight, or the engine is starting. */
  busy: boolean;
  running: boolean;
  runInProgress: boolean;
}

/** The menu entries drawn disabled for the frame's state. */
export function disabledCommands({ busy, running, runInProgress }: EngineFlags): Set<CommandId> {
  const disabled = new Set<CommandId>();
  if (busy) disabled.add("restartEngine").add("reloadCredentials");
  if (!running || runInProgress) disabled.add("run").add("runSelection");
  if (!running) disabled.add("addProvider").add("checkUpdates");
  return disabled;
}

/** The one theme entry drawn ticked. */
export function chosenCommands(choice: ThemeChoice): Set<CommandId> {
  return new Set<CommandId>([choice === "light" ? "themeLight" : choice === "dark" ? "themeDark" : "themeSystem"]);
}
