import { Splitter } from "../../controls/Splitter";
import { shortcutLabel } from "../../menu/shortcuts";
import { ExplorerPanel } from "../../views/ExplorerPanel";
import { ResultsPanel } from "../../views/ResultsPanel";
import { EditorArea } from "../EditorArea";
import { EditorToolbar } from "../EditorToolbar";
import {
  runAbility,
  useFrameState,
  useFrameStore,
  useFrameSummary,
  useRefreshToken,
  useStatementRunService,
  useSteadyServices,
} from "../frameContext";
import { fitEditorHeight, fitExplorerWidth } from "../layoutSizes";
import { useMeasuredSize } from "../useMeasuredSize";

/** The explorer view: the explorer pane, then the editor toolbar, the editors and the results. */
export function ExplorerHost() {
  const store = useFrameStore();
  const services = useSteadyServices();
  const { engineRunning, canRun } = runAbility(services.status, useFrameSummary().runInProgress);
  const explorerWidth = useFrameState((s) => fitExplorerWidth(s.explorerWidth, s.space));
  const editorHeight = useFrameState((s) => fitEditorHeight(s.editorHeight, s.space));
  const refreshToken = useRefreshToken("explorer");
  const measure = useMeasuredSize<HTMLDivElement>(store.measureWorkspace);

  return (
    <div ref={measure} className="flex h-full min-h-0">
      <div className="h-full shrink-0 overflow-hidden" style={{ width: explorerWidth }}>
        <ExplorerPanel
          ref={services.explorer}
          engineRunning={engineRunning}
          canRun={canRun}
          refreshToken={refreshToken}
          jumpShortcut={shortcutLabel({ key: "p" }, services.isMac)}
          onInsert={store.insert}
          onOpenStatement={store.openStatement}
          onRunStatement={store.runFromExplorer}
          onCatalog={store.reportCatalog}
        />
      </div>
      <Splitter orientation="vertical" label="Resize explorer" onResize={store.resizeExplorer} />
      <div className="flex min-w-0 flex-1 flex-col">
        <EditorToolbar />
        <EditorArea height={editorHeight} />
        <Splitter orientation="horizontal" label="Resize editor" onResize={store.resizeEditor} />
        <div className="min-h-0 flex-1">
          <RunResults />
        </div>
      </div>
    </div>
  );
}

// The results of the run, or of a table the assistant obtained: the one part of the view that
// renders again as a result streams in.
function RunResults() {
  const statementRun = useStatementRunService();
  const resultsOverride = useFrameState((s) => s.resultsOverride);
  return <ResultsPanel run={resultsOverride ?? statementRun.state} onStopWaiting={statementRun.stopWaiting} />;
}
