import { useEffect, useState } from "react";
import { useBackend } from "../backend/context";
import type { EngineStatus } from "../backend/types";
import { DialogFrame } from "./DialogFrame";
import { aboutLinks, engineVersionText } from "./settingsForm";

export interface AboutDialogProps {
  status: EngineStatus;
  onClose: () => void;
}

/** What the product is, the workbench's and the engine's versions, its licence and help links. */
export function AboutDialog({ status, onClose }: AboutDialogProps) {
  const client = useBackend();
  const [version, setVersion] = useState<string | null>(null);

  useEffect(() => {
    let open = true;
    client.appVersion().then(
      (v) => open && setVersion(v),
      () => undefined,
    );
    return () => {
      open = false;
    };
  }, [client]);

  return (
    <DialogFrame title="About Vorlane Workbench" closeLabel="Close" className="mt-24 w-[420px]" onClose={onClose}>
      <div className="space-y-3 p-3">
        <p className="m-0">A query IDE and chat interface for Vorlane, which reads and changes cloud and SaaS resources with SQL.</p>
        <dl className="m-0 grid grid-cols-[max-content_1fr] gap-x-4 gap-y-1">
          <dt className="text-ink-muted">Workbench</dt>
          <dd className="selectable m-0 font-mono text-[12px]">{version ?? "Not known"}</dd>
          <dt className="text-ink-muted">Engine</dt>
          <dd className="selectable m-0 font-mono text-[12px]">{engineVersionText(status)}</dd>
          <dt className="text-ink-muted">Licence</dt>
          <dd className="m-0">MIT</dd>
        </dl>
        <div className="flex flex-wrap gap-2 border-t border-line pt-3">
          {aboutLinks.map(({ link, label }) => (
            <button
              key={link}
              type="button"
              title="Opens in your browser"
              className="h-6 rounded border border-line px-2 hover:bg-surface-sunken"
              onClick={() => void client.openLink(link).catch(() => undefined)}
            >
              {label}
            </button>
          ))}
        </div>
      </div>
    </DialogFrame>
  );
}
