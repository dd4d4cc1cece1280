import { useEffect, useRef, useState } from "react";
import { CheckIcon } from "../theme/icons";
import { applicationMenus, type CommandId, type Menu } from "./applicationMenus";
import { shortcutLabel } from "./shortcuts";

export interface MenuBarProps {
  isMac: boolean;
  onCommand: (id: CommandId) => void;
  disabled: ReadonlySet<CommandId>;
  chosen: ReadonlySet<CommandId>;
  menus?: readonly Menu[];
}

/** The page's own application menu bar. Pressing a title or entry never moves the focus. */
export function MenuBar({ isMac, onCommand, disabled, chosen, menus = applicationMenus }: MenuBarProps) {
  const [open, setOpen] = useState<number | null>(null);
  const bar = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (open === null) return;
    const onPointer = (e: MouseEvent) => {
      if (!bar.current?.contains(e.target as Node)) setOpen(null);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setOpen(null);
      else if (e.key === "ArrowRight") setOpen((i) => (i === null ? null : (i + 1) % menus.length));
      else if (e.key === "ArrowLeft") setOpen((i) => (i === null ? null : (i - 1 + menus.length) % menus.length));
      else return;
      e.preventDefault();
    };
    const onBlur = () => setOpen(null);
    window.addEventListener("mousedown", onPointer, true);
    window.addEventListener("keydown", onKey);
    window.addEventListener("blur", onBlur);
    return () => {
      window.removeEventListener("mousedown", onPointer, true);
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("blur", onBlur);
    };
  }, [open, menus.length]);

  const keepFocus = (e: React.MouseEvent) => e.preventDefault();

  return (
    <div
      ref={bar}
      role="menubar"
      aria-label="Application menu"
      className="flex h-7 shrink-0 items-center gap-0.5 bg-surface-alt px-1"
    >
      {menus.map((menu, index) => {
        const isOpen = open === index;
        return (
          <div key={menu.label} className="relative">
            <button
              type="button"
              role="menuitem"
              aria-haspopup="menu"
              aria-expanded={isOpen}
              className={`h-6 rounded px-2 hover:bg-surface-sunken ${isOpen ? "bg-surface-sunken" : ""}`}
              onMouseDown={keepFocus}
              onClick={() => setOpen(isOpen ? null : index)}
              onMouseEnter={() => {
                if (open !== null && !isOpen) setOpen(index);
              }}
            >
              {menu.label}
            </button>
            {isOpen ? (
              <div
                role="menu"
                aria-label={menu.label}
                className="absolute top-full left-0 z-50 mt-0.5 min-w-[220px] rounded-md border border-line bg-surface py-1 shadow-lg"
              >
                {menu.entries.map((entry, entryIndex) => {
                  if (entry.kind === "separator")
                    return <div key={entryIndex} role="separator" className="my-1 h-px bg-line" />;
                  const isDisabled = disabled.has(entry.id);
                  const isChosen = entry.choice === true && chosen.has(entry.id);
                  return (
                    <button
                      key={entry.id}
                      type="button"
                      role={entry.choice ? "menuitemradio" : "menuitem"}
                      aria-checked={entry.choice ? isChosen : undefined}
                      // aria-disabled rather than disabled: a press on a disabled control is not
                      // delivered, so its default would take the focus from the edited element.
                      aria-disabled={isDisabled || undefined}
                      data-command={entry.id}
                      className="flex h-7 w-full items-center gap-6 px-3 text-left whitespace-nowrap [&:not([aria-disabled])]:hover:bg-surface-sunken aria-disabled:opacity-50"
                      onMouseDown={keepFocus}
                      onClick={() => {
                        if (isDisabled) return;
                        setOpen(null);
                        onCommand(entry.id);
                      }}
                    >
                      <span className="flex-1">{entry.label}</span>
                      {isChosen ? <CheckIcon className="text-accent" /> : null}
                      {entry.shortcut ? (
                        <span className="text-[12px] text-ink-muted">{shortcutLabel(entry.shortcut, isMac)}</span>
                      ) : null}
                    </button>
                  );
                })}
              </div>
            ) : null}
          </div>
        );
      })}
    </div>
  );
}
