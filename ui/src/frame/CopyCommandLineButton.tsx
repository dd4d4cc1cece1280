import { useEffect, useRef, useState } from "react";
import { copyToClipboard } from "../backend/clipboard";
import { useBackend } from "../backend/context";
import type { EngineStatus } from "../backend/types";
import { execCommandLine } from "../history/commandLine";
import { CheckIcon, TerminalIcon, WarningIcon } from "../theme/icons";
import { IconButton } from "../theme/IconButton";

export const COPIED_MS = 1200;
export const FAILED_MS = 4000;

type CopyState = "idle" | "copied" | "failed";

/** Copies the active editor's text as an engine command line (a POSIX shell's quoting, on Linux). */
export function CopyCommandLineButton({ status, runText }: { status: EngineStatus; runText: () => string }) {
  const client = useBackend();
  const [state, setState] = useState<CopyState>("idle");
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const onClick = async () => {
    const sql = runText();
    const binary = status.location;
    if (sql.trim() === "" || binary === null) return;
    const envFile = await client.settingsGet().then(
      (view) => view.settings.envFile,
      () => null,
    );
    const text = execCommandLine("posix", { binary, approot: status.dataFolder, envFile, sql });
    const copied = await copyToClipboard(client, text);
    setState(copied ? "copied" : "failed");
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setState("idle"), copied ? COPIED_MS : FAILED_MS);
  };

  return (
    <IconButton
      label={state === "failed" ? "Could not copy to the clipboard" : "Copy as CLI: a vorlane exec command for this statement"}
      disabled={status.location === null}
      onClick={onClick}
    >
      {state === "copied" ? (
        <CheckIcon className="text-ok" />
      ) : state === "failed" ? (
        <WarningIcon className="text-warn" />
      ) : (
        <TerminalIcon />
      )}
    </IconButton>
  );
}
