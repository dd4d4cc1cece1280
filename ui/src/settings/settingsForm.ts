import type { EngineStatus, LinkTarget, Settings } from "../backend/types";

// The settings dialog's engine section and the about dialog: field texts, what a save sends, and
// the "In use" lines drawn from the live engine status.

export interface EngineFields {
  enginePath: string;
  envFile: string;
  approot: string;
}

export const EMPTY_FIELDS: EngineFields = { enginePath: "", envFile: "", approot: "" };
const KEYS = ["enginePath", "envFile", "approot"] as const;

/** The field texts for stored settings: a null value gives an empty field. */
export function fieldsFrom(settings: Settings): EngineFields {
  return { enginePath: settings.enginePath ?? "", envFile: settings.envFile ?? "", approot: settings.approot ?? "" };
}

/** Whether any trimmed field differs from its loaded value; false before the settings have loaded. */
export function hasChanges(loaded: Settings | null, fields: EngineFields): boolean {
  if (!loaded) return false;
  return KEYS.some((key) => fields[key].trim() !== (loaded[key] ?? ""));
}

/** The settings to save: the loaded ones with the three engine keys from the trimmed fields (empty → null). */
export function settingsToSave(loaded: Settings, fields: EngineFields): Settings {
  const value = (text: string) => (text.trim() === "" ? null : text.trim());
  return { ...loaded, enginePath: value(fields.enginePath), envFile: value(fields.envFile), approot: value(fields.approot) };
}

/** The line under the engine path. */
export function engineInUseLine(status: EngineStatus): string {
  if (!status.location) return "No engine has been found.";
  let line = `In use: ${status.location}`;
  if (status.version) line += `, version ${status.version}`;
  if (status.locationSource) line += `, found via ${status.locationSource}`;
  return line;
}

/** The line under the data folder. */
export function dataFolderInUseLine(status: EngineStatus): string {
  if (!status.dataFolder) return "No folder is in use yet.";
  return status.dataFolderSource ? `In use: ${status.dataFolder}, ${status.dataFolderSource}` : `In use: ${status.dataFolder}`;
}

export const aboutLinks: ReadonlyArray<{ link: LinkTarget; label: string }> = [
  { link: "docs", label: "Documentation" },
  { link: "queryLibrary", label: "Query library" },
  { link: "issues", label: "Report an issue" },
];

/** The about dialog's engine row. */
export function engineVersionText(status: EngineStatus): string {
  return status.version ? `vorlane v${status.version}` : "Not found";
}
