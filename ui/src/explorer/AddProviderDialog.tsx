import { useEffect, useState } from "react";
import { useBackend } from "../backend/context";
import type { ProviderVersion } from "../backend/types";
import { toUiError } from "../backend/uiError";
import { DialogFrame } from "../settings/DialogFrame";
import { Spinner } from "../theme/icons";
import { registryMatches } from "./registryList";

export interface AddProviderDialogProps {
  installed: ReadonlySet<string>;
  canRun: boolean;
  onInstall: (provider: string) => void;
  onClose: () => void;
}

type RegistryState =
  | { status: "loading" }
  | { status: "loaded"; providers: ProviderVersion[] }
  | { status: "error"; message: string };

/** Lists the registry's providers and installs one with the pull statement. */
export function AddProviderDialog({ installed, canRun, onInstall, onClose }: AddProviderDialogProps) {
  const client = useBackend();
  const [registry, setRegistry] = useState<RegistryState>({ status: "loading" });
  const [search, setSearch] = useState("");

  useEffect(() => {
    let open = true;
    client.explorer.registry().then(
      (providers) => open && setRegistry({ status: "loaded", providers }),
      (failure) => open && setRegistry({ status: "error", message: toUiError(failure).message }),
    );
    return () => {
      open = false;
    };
  }, [client]);

  const shown = registry.status === "loaded" ? registryMatches(registry.providers, search) : [];
  return (
    <DialogFrame title="Add provider" closeLabel="Close" className="mt-16 max-h-[76vh] w-[520px]" onClose={onClose}>
      <div className="shrink-0 space-y-2 p-3">
        <div className="text-ink-muted">
          Providers in the registry. Installing one runs <code className="font-mono">REGISTRY PULL</code> on the engine.
        </div>
        <input
          type="text"
          value={search}
          aria-label="Search providers"
          placeholder="Search by name"
          spellCheck={false}
          className="h-7 w-full rounded border border-line bg-surface px-2 outline-none focus:border-accent"
          onChange={(e) => setSearch(e.target.value)}
        />
      </div>
      <div className="min-h-0 flex-1 overflow-auto px-3 pb-3">
        {registry.status === "loading" ? (
          <div className="flex items-center gap-2 text-ink-muted">
            <Spinner /> Asking the registry
          </div>
        ) : registry.status === "error" ? (
          <div className="selectable text-danger">{registry.message}</div>
        ) : shown.length === 0 ? (
          <div className="text-ink-muted">No provider matches.</div>
        ) : (
          <ul aria-label="Registry providers">
            {shown.map((p) => (
              <li key={p.name} className="flex h-8 items-center gap-2 border-b border-line last:border-b-0">
                <span className="min-w-0 flex-1 truncate font-mono text-[12px]">{p.name}</span>
                <span className="text-[12px] text-ink-muted">{p.version}</span>
                <span className="w-[72px] shrink-0 text-right">
                  {installed.has(p.name) ? (
                    <span className="text-ink-muted">installed</span>
                  ) : (
                    <button
                      type="button"
                      disabled={!canRun}
                      title={canRun ? undefined : "A statement is still running"}
                      className="h-6 rounded bg-brand px-2 text-on-brand disabled:opacity-50"
                      onClick={() => {
                        onInstall(p.name);
                        onClose();
                      }}
                    >
                      Install
                    </button>
                  )}
                </span>
              </li>
            ))}
          </ul>
        )}
      </div>
    </DialogFrame>
  );
}
