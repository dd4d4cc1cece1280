import type { ReactNode } from "react";
import type { EngineStatus } from "../backend/types";
import { RefreshIcon } from "../theme/icons";
import { stateWords } from "./engineStatus";

export interface EngineDetailsProps {
  status: EngineStatus;
  busy: boolean;
  onRestart: () => void;
}

function Row({ name, value, note }: { name: string; value: string | null; note?: string | null }) {
  return (
    <>
      <dt className="text-ink-muted">{name}</dt>
      <dd className="m-0 min-w-0">
        <div className="selectable font-mono text-[12px] break-all">{value ?? "Not known"}</div>
        {note ? <div className="text-[12px] text-ink-muted">{note}</div> : null}
      </dd>
    </>
  );
}

/** The engine's state, version, executable, data folder and address, with a restart button. */
export function EngineDetails({ status, busy, onRestart }: EngineDetailsProps): ReactNode {
  return (
    <div className="w-[420px] max-w-[80vw]">
      <dl className="m-0 grid grid-cols-[auto_1fr] gap-x-4 gap-y-2">
        <Row name="State" value={stateWords(status.state)} />
        <Row name="Version" value={status.version === null ? null : `v${status.version}`} />
        <Row
          name="Engine binary"
          value={status.location}
          note={status.locationSource === null ? null : `Found via ${status.locationSource}`}
        />
        <Row name="Data folder" value={status.dataFolder} note={status.dataFolderSource} />
        <Row name="Address" value={status.endpoint} />
      </dl>
      <div className="mt-3 flex items-center gap-3 border-t border-line pt-3">
        <button
          type="button"
          disabled={busy}
          onClick={onRestart}
          className="inline-flex h-7 shrink-0 items-center gap-1.5 rounded border border-line px-3 enabled:hover:bg-surface-sunken disabled:opacity-50"
        >
          <RefreshIcon />
          Restart engine
        </button>
        <span className="text-[12px] text-ink-muted">
          Reads credentials again. Also the only way to stop a running statement.
        </span>
      </div>
    </div>
  );
}
