import type { ReactNode } from "react";

/** The look of a 24 px icon-only trigger; shared with other small triggers such as popover buttons. */
export const iconButtonClass =
  "inline-flex h-6 w-6 shrink-0 items-center justify-center rounded text-ink-muted " +
  "enabled:hover:bg-surface-sunken enabled:hover:text-ink disabled:opacity-40 " +
  "aria-pressed:bg-surface-sunken aria-pressed:text-ink";

export interface IconButtonProps {
  /** Tooltip and accessible name. */
  label: string;
  onClick?: () => void;
  disabled?: boolean;
  /** Announced as pressed and drawn sunken. */
  active?: boolean;
  className?: string;
  children: ReactNode;
}

export function IconButton({ label, onClick, disabled, active, className, children }: IconButtonProps) {
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      aria-pressed={active === undefined ? undefined : active}
      disabled={disabled}
      onClick={onClick}
      className={[iconButtonClass, className].filter(Boolean).join(" ")}
    >
      {children}
    </button>
  );
}
