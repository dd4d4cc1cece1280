import { CheckIcon, TerminalIcon, WarningIcon } from "../theme/icons";
import { IconButton } from "../theme/IconButton";
import type { CopyState } from "./useCopyCommandLine";

export interface CopyCommandLineButtonProps {
  state: CopyState;
  disabled: boolean;
  onClick: () => void;
}

/** The editor toolbar's copy-as-command-line button. */
export function CopyCommandLineButton({ state, disabled, onClick }: CopyCommandLineButtonProps) {
  const label = state === "failed" ? "Could not copy to the clipboard" : "Copy as CLI: a vorlane exec command for this statement";
  return (
    <IconButton label={label} disabled={disabled} onClick={onClick}>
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
