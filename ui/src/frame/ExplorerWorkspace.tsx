import type { RefObject } from "react";
import type { EngineStatus } from "../backend/types";
import { Splitter } from "../controls/Splitter";
import type { CompletionCatalog } from "../editor/catalog";
import { editorPlaceholderText } from "../editor/placeholderText";
import { SqlEditor } from "../editor/SqlEditor";
import type { EditorTabsApi } from "../editor/useEditorTabs";
import type { RunState } from "../run/runState";
import { ExplorerPanel, type ExplorerHandle } from "../views/ExplorerPanel";
import { ResultsPanel } from "../views/ResultsPanel";
import { EditorToolbar } from "./EditorToolbar";

export interface ExplorerWorkspaceProps {
  explorer: RefObject<ExplorerHandle | null>;
  tabs: EditorTabsApi;
  status: EngineStatus;
  engineRunning: boolean;
  canRun: boolean;
  runShortcut: string;
  jumpShortcut: string;
  explorerWidth: number;
  editorHeight: number;
  onExplorerResize: (delta: number) => void;
  onEditorResize: (delta: number) => void;
  refreshToken: number;
  catalog: () => CompletionCatalog;
  installed: readonly string[];
  results: RunState;
  onStopWaiting: () => void;
  runStatement: (text: string) => void;
  openInEditor: (text: string) => void;
  onInsert: (text: string) => void;
  onOpenStatement: (text: string) => void;
  onRunStatement: (text: string, openTab: boolean) => void;
  onCatalog: (catalog: CompletionCatalog) => void;
}

/** The explorer view: the explorer pane, then the editor toolbar, the editors and the results. */
export function ExplorerWorkspace(p: ExplorerWorkspaceProps) {
  const sample = editorPlaceholderText(p.installed);
  return (
    <div className="flex h-full min-h-0">
      <div className="h-full shrink-0 overflow-hidden" style={{ width: p.explorerWidth }}>
        <ExplorerPanel
          ref={p.explorer}
          engineRunning={p.engineRunning}
          canRun={p.canRun}
          refreshToken={p.refreshToken}
          jumpShortcut={p.jumpShortcut}
          onInsert={p.onInsert}
          onOpenStatement={p.onOpenStatement}
          onRunStatement={p.onRunStatement}
          onCatalog={p.onCatalog}
        />
      </div>
      <Splitter orientation="vertical" label="Resize explorer" onResize={p.onExplorerResize} />
      <div className="flex min-w-0 flex-1 flex-col">
        <EditorToolbar
          tabs={p.tabs}
          status={p.status}
          engineRunning={p.engineRunning}
          canRun={p.canRun}
          runShortcut={p.runShortcut}
          runStatement={p.runStatement}
          openInEditor={p.openInEditor}
        />
        <div className="relative shrink-0 overflow-hidden" style={{ height: p.editorHeight }}>
          {p.tabs.tabs.map((tab) => (
            <div
              key={tab.id}
              role="tabpanel"
              aria-label={tab.title}
              hidden={tab.id !== p.tabs.activeId}
              className="absolute inset-0"
            >
              <SqlEditor
                ref={(handle) => p.tabs.register(tab.id, handle)}
                initialText={p.tabs.initialText(tab.id)}
                catalog={p.catalog}
                sample={sample}
                onRun={p.runStatement}
                onChange={(text) => p.tabs.changed(tab.id, text)}
              />
            </div>
          ))}
        </div>
        <Splitter orientation="horizontal" label="Resize editor" onResize={p.onEditorResize} />
        <div className="min-h-0 flex-1">
          <ResultsPanel run={p.results} onStopWaiting={p.onStopWaiting} />
        </div>
      </div>
    </div>
  );
}
