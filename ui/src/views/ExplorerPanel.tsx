import { useImperativeHandle, type Ref } from "react";
import type { CompletionCatalog } from "../editor/catalog";

// Stand-in until the explorer exists. The handle and props are what the frame uses.
export interface ExplorerHandle {
  jump(): void;
  addProvider(): void;
  checkUpdates(): void;
}

export interface ExplorerPanelProps {
  ref?: Ref<ExplorerHandle>;
  engineRunning: boolean;
  canRun: boolean;
  refreshToken: number;
  jumpShortcut: string;
  onInsert: (text: string) => void;
  onOpenStatement: (text: string) => void;
  onRunStatement: (text: string, openTab: boolean) => void;
  onCatalog: (catalog: CompletionCatalog) => void;
}

export function ExplorerPanel({ ref, engineRunning }: ExplorerPanelProps) {
  useImperativeHandle(ref, () => ({ jump() {}, addProvider() {}, checkUpdates() {} }), []);
  return (
    <div className="flex h-full flex-col p-3 text-ink-muted" data-placeholder="explorer">
      <div className="text-[11px] font-semibold tracking-wide uppercase">Providers</div>
      <div className="mt-2">{engineRunning ? "No providers loaded." : "The engine is not running."}</div>
    </div>
  );
}
