import { useEffect, type ReactNode } from "react";
import { CloseIcon } from "../theme/icons";
import { IconButton } from "../theme/IconButton";

export interface ModalDialogProps {
  title: string;
  onClose: () => void;
  className?: string;
  children: ReactNode;
}

/** A modal dialog on the scrim; closes on Escape, on its close button and on a press on the scrim itself. */
export function ModalDialog({ title, onClose, className, children }: ModalDialogProps) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-scrim"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label={title}
        className={["flex max-h-[90vh] flex-col rounded-lg border border-line bg-surface shadow-xl", className ?? "w-[560px]"].join(" ")}
      >
        <div className="flex h-11 shrink-0 items-center gap-2 border-b border-line px-4">
          <h2 className="m-0 flex-1 text-[15px] font-semibold">{title}</h2>
          <IconButton label="Close" onClick={onClose}>
            <CloseIcon />
          </IconButton>
        </div>
        <div className="min-h-0 overflow-auto p-4">{children}</div>
      </div>
    </div>
  );
}
