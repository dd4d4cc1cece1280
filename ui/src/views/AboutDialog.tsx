import type { EngineStatus } from "../backend/types";
import { ModalDialog } from "../controls/ModalDialog";

// Stand-in until the about dialog exists. Props as the frame passes them.
export interface AboutDialogProps {
  status: EngineStatus;
  onClose: () => void;
}

export function AboutDialog({ onClose }: AboutDialogProps) {
  return (
    <ModalDialog title="About Vorlane Workbench" onClose={onClose}>
      <div>Vorlane Workbench</div>
    </ModalDialog>
  );
}
