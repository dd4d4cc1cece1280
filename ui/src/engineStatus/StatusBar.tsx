import type { ReactNode } from "react";
import type { EngineStatus } from "../backend/types";
import { Popover } from "../controls/Popover";
import { Spinner } from "../theme/icons";
import { EndpointButton } from "./EndpointButton";
import { EngineDetails } from "./EngineDetails";
import { engineStateDotClass, stateWords } from "./engineStatus";

export interface StatusBarProps {
  status: EngineStatus;
  restarting: boolean;
  onRestart: () => void;
  children?: ReactNode;
}

/** The foot of the window: the engine's state with its details, its version and its address. */
export function StatusBar({ status, restarting, onRestart, children }: StatusBarProps) {
  const busy = restarting || status.state === "starting";
  return (
    <footer className="flex h-6 shrink-0 items-center gap-3 border-t border-line bg-surface-alt px-2 text-[12px] text-ink-muted">
      <Popover
        label="Engine details"
        placement="top"
        triggerClassName="inline-flex h-5 items-center gap-1.5 rounded px-1 hover:bg-surface-sunken hover:text-ink"
        trigger={
          <span role="status" className="inline-flex items-center gap-1.5">
            {busy ? (
              <Spinner />
            ) : (
              <span className={`inline-block h-2 w-2 rounded-full ${engineStateDotClass[status.state] ?? "bg-ink-muted"}`} />
            )}
            {stateWords(status.state)}
          </span>
        }
      >
        {(close) => (
          <EngineDetails
            status={status}
            busy={busy}
            onRestart={() => {
              close();
              onRestart();
            }}
          />
        )}
      </Popover>
      {status.version !== null ? (
        <span className="selectable" title="Engine version">
          vorlane v{status.version}
        </span>
      ) : null}
      {status.endpoint !== null && status.state === "running" ? <EndpointButton endpoint={status.endpoint} /> : null}
      <span className="flex-1" />
      {children}
    </footer>
  );
}
