import { useCallback, useEffect, useRef, useState } from "react";
import { copyToClipboard, type BackendClient, type EngineStatus } from "../backend";
import { execCommandLine } from "./commandLine";

export type CopyState = "idle" | "copied" | "failed";

export const COPY_FEEDBACK_MS = { copied: 1200, failed: 4000 } as const;

/**
 * Builds the `vorlane exec` command line for `sql` and copies it. This program runs
 * on Linux, so the line is always quoted for a POSIX shell. Resolves with the new
 * state, or null when nothing was copied (blank text, or no engine location).
 */
export async function copyCommandLine(
  client: BackendClient,
  status: Pick<EngineStatus, "location" | "dataFolder">,
  sql: string,
): Promise<CopyState | null> {
  if (sql.trim() === "" || !status.location) return null;
  let envFile: string | null = null;
  try {
    envFile = (await client.settingsGet()).settings.envFile;
  } catch {
    // Without the settings the line is built without --env.file.
  }
  const line = execCommandLine("posix", { binary: status.location, approot: status.dataFolder, envFile, sql });
  return (await copyToClipboard(client, line)) ? "copied" : "failed";
}

/** The copy-as-command-line button's state, going back to idle after its feedback time. */
export function useCopyCommandLine(client: BackendClient) {
  const [state, setState] = useState<CopyState>("idle");
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => clearTimeout(timer.current ?? undefined), []);

  const copy = useCallback(
    async (status: Pick<EngineStatus, "location" | "dataFolder">, sql: string) => {
      const outcome = await copyCommandLine(client, status, sql);
      if (outcome === null || outcome === "idle") return;
      setState(outcome);
      clearTimeout(timer.current ?? undefined);
      timer.current = setTimeout(() => setState("idle"), COPY_FEEDBACK_MS[outcome]);
    },
    [client],
  );
  return { state, copy };
}
