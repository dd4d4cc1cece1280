import { highlightParts } from "./treeRows";

export interface HighlightedTextProps {
  text: string;
  highlight: string;
}

/** `text` with the first case-insensitive occurrence of `highlight` marked. */
export function HighlightedText({ text, highlight }: HighlightedTextProps) {
  const parts = highlightParts(text, highlight);
  if (!parts) return <>{text}</>;
  return (
    <>
      {parts.before}
      <mark className="rounded-sm bg-[color-mix(in_srgb,var(--color-accent)_22%,transparent)] font-bold text-ink">
        {parts.match}
      </mark>
      {parts.after}
    </>
  );
}
