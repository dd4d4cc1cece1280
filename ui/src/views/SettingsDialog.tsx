import type { ReactNode } from "react";
import type { EngineStatus } from "../backend/types";
import { ModalDialog } from "../controls/ModalDialog";

// Stand-in until the settings dialog exists. Props as the frame passes them.
export type SettingsSection = "engine" | "model";

export interface SettingsDialogProps {
  status: EngineStatus;
  section: SettingsSection;
  onClose: () => void;
  children?: ReactNode;
}

export function SettingsDialog({ section, onClose, children }: SettingsDialogProps) {
  return (
    <ModalDialog title="Settings" onClose={onClose}>
      <div data-section={section}>{children}</div>
    </ModalDialog>
  );
}
