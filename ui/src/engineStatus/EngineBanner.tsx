import { useState } from "react";
import type { EngineStatus } from "../backend/types";
import { ErrorIcon } from "../theme/icons";

export interface EngineBannerProps {
  status: EngineStatus;
  onRetry: () => void;
  onOpenSettings: () => void;
}

/** The strip under the menu bar while the engine has failed; draws nothing otherwise. */
export function EngineBanner({ status, onRetry, onOpenSettings }: EngineBannerProps) {
  // Kept for the life of the page, also across later failures.
  const [showOutput, setShowOutput] = useState(false);
  if (status.state !== "failed") return null;

  return (
    <div role="alert" className="flex shrink-0 items-start gap-3 border-b border-line bg-danger/10 px-4 py-2">
      <ErrorIcon className="mt-0.5 text-danger" />
      <div className="min-w-0 flex-1">
        <div className="selectable font-semibold">The engine is not running</div>
        <div className="selectable whitespace-pre-wrap break-words">{status.error ?? "No reason was reported."}</div>
        {status.logTail.length > 0 ? (
          <>
            <button
              type="button"
              className="mt-1 text-[12px] text-accent hover:underline"
              onClick={() => setShowOutput((shown) => !shown)}
            >
              {showOutput ? "Hide engine output" : "Show engine output"}
            </button>
            {showOutput ? (
              <pre className="selectable mt-1 max-h-40 overflow-auto rounded border border-line bg-surface p-2 font-mono text-[12px] whitespace-pre-wrap break-words">
                {status.logTail.join("\n")}
              </pre>
            ) : null}
          </>
        ) : null}
      </div>
      <div className="flex shrink-0 gap-2">
        <button
          type="button"
          className="h-7 rounded border border-line bg-surface px-3 hover:bg-surface-sunken"
          onClick={onOpenSettings}
        >
          Open settings
        </button>
        <button
          type="button"
          className="h-7 rounded bg-brand px-3 text-on-brand hover:bg-brand-dark"
          onClick={onRetry}
        >
          Try again
        </button>
      </div>
    </div>
  );
}
