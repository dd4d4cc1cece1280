import type { ReactNode } from "react";

export interface ViewToggleButtonProps {
  label: string;
  active: boolean;
  onClick: () => void;
  icon: ReactNode;
}

/** One of a card's view buttons (Chart, Table); announces whether it is pressed. */
export function ViewToggleButton({ label, active, onClick, icon }: ViewToggleButtonProps) {
  return (
    <button
      type="button"
      title={label}
      aria-pressed={active}
      onClick={onClick}
      className={`inline-flex h-5 items-center gap-1 rounded px-1.5 text-[12px] ${
        active ? "bg-surface-sunken font-semibold text-ink" : "text-ink-muted hover:text-ink"
      }`}
    >
      {icon}
      {label}
    </button>
  );
}
