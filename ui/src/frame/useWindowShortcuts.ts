import { useEffect, useRef } from "react";
import type { CommandId } from "../menu/applicationMenus";
import { commandForKey } from "../menu/shortcuts";

/** Listens for the frame's shortcuts on the whole window for the life of the caller. */
export function useWindowShortcuts(isMac: boolean, onCommand: (id: CommandId) => void) {
  const latest = useRef(onCommand);
  latest.current = onCommand;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const id = commandForKey(event, isMac);
      if (id === null) return;
      event.preventDefault();
      latest.current(id);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [isMac]);
}
