import { useEffect, useId, useRef, useState, type ReactNode } from "react";

export interface PopoverProps {
  label: string;
  trigger: ReactNode;
  triggerClassName?: string;
  placement?: "bottom" | "top";
  align?: "start" | "end";
  /** Fixed content, or a function given the close action. */
  children: ReactNode | ((close: () => void) => ReactNode);
}

/** A trigger button that toggles a floating panel; a press outside or Escape closes it. */
export function Popover({ label, trigger, triggerClassName, placement = "bottom", align = "start", children }: PopoverProps) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const panelId = useId();
  const close = () => setOpen(false);

  useEffect(() => {
    if (!open) return;
    const onPointer = (e: MouseEvent) => {
      if (!root.current?.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setOpen(false);
    };
    window.addEventListener("mousedown", onPointer, true);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("mousedown", onPointer, true);
      window.removeEventListener("keydown", onKey);
    };
  }, [open]);

  const vertical = placement === "top" ? "bottom-full mb-1" : "top-full mt-1";
  const horizontal = align === "end" ? "right-0" : "left-0";

  return (
    <div ref={root} className="relative inline-flex">
      <button
        type="button"
        title={label}
        aria-label={label}
        aria-haspopup="dialog"
        aria-expanded={open}
        aria-controls={open ? panelId : undefined}
        className={triggerClassName}
        onClick={() => setOpen((was) => !was)}
      >
        {trigger}
      </button>
      {open ? (
        <div
          id={panelId}
          role="dialog"
          aria-label={label}
          className={`absolute z-40 ${vertical} ${horizontal} min-w-[280px] rounded-md border border-line bg-surface p-3 text-[13px] text-ink shadow-lg`}
        >
          {typeof children === "function" ? children(close) : children}
        </div>
      ) : null}
    </div>
  );
}
