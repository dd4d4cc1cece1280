import type { LibrarySource } from "./library";

// Stand-in until the library view exists. Props as the frame passes them.
export interface LibraryPanelProps {
  library: LibrarySource;
  installed: readonly string[];
  onOpenStatement: (text: string) => void;
  onAddProvider: () => void;
}

export function LibraryPanel(_props: LibraryPanelProps) {
  return (
    <div className="p-4 text-ink-muted" data-placeholder="library">
      The query library is not loaded.
    </div>
  );
}
