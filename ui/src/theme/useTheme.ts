import { useCallback, useEffect, useState } from "react";
import {
  DARK_SCHEME_QUERY,
  effectiveTheme,
  readThemeChoice,
  setDocumentTheme,
  systemPrefersDark,
  writeThemeChoice,
  type EffectiveTheme,
  type ThemeChoice,
} from "./themeChoice";

/** The theme choice, its effective theme (following the system live) and a way to choose. */
export function useTheme(): { choice: ThemeChoice; theme: EffectiveTheme; choose: (c: ThemeChoice) => void } {
  const [choice, setChoice] = useState<ThemeChoice>(() => readThemeChoice());
  const [prefersDark, setPrefersDark] = useState(() => systemPrefersDark());

  useEffect(() => {
    const query = window.matchMedia?.(DARK_SCHEME_QUERY);
    if (!query) return;
    const follow = () => setPrefersDark(query.matches);
    follow();
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, []);

  const theme = effectiveTheme(choice, prefersDark);
  useEffect(() => setDocumentTheme(theme), [theme]);

  const choose = useCallback((next: ThemeChoice) => {
    setChoice(next);
    writeThemeChoice(next);
  }, []);

  return { choice, theme, choose };
}
