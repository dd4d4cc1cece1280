import { useEffect, type ReactNode } from "react";
import { CloseIcon } from "../theme/icons";
import { IconButton } from "../theme/IconButton";

export interface DialogFrameProps {
  title: string;
  closeLabel: string;
  /** Panel classes: width and top offset. */
  className: string;
  onClose: () => void;
  children: ReactNode;
}

/**
 * A modal panel on the scrim, aligned to the top. Closes on Escape anywhere, on its close button and
 * on a press whose target is the scrim itself (a press that starts in the panel never closes it).
 */
export function DialogFrame({ title, closeLabel, className, onClose, children }: DialogFrameProps) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  return (
    <div
      className="fixed inset-0 z-[60] flex items-start justify-center bg-scrim"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label={title}
        className={`flex max-w-[92vw] flex-col rounded-md border border-line bg-surface shadow-xl ${className}`}
      >
        <div className="flex h-9 shrink-0 items-center border-b border-line pr-1.5 pl-4">
          <h2 className="m-0 flex-1 text-[13px] font-semibold">{title}</h2>
          <IconButton label={closeLabel} onClick={onClose}>
            <CloseIcon />
          </IconButton>
        </div>
        {children}
      </div>
    </div>
  );
}
