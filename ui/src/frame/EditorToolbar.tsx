import { Popover } from "../controls/Popover";
import { shortcutLabel } from "../menu/shortcuts";
import { HistoryIcon, PlayIcon } from "../theme/icons";
import { iconButtonClass } from "../theme/IconButton";
import { EditorTabStrip } from "../views/EditorTabStrip";
import { StatementHistoryPicker } from "../views/StatementHistoryPicker";
import { CopyCommandLineButton } from "./CopyCommandLineButton";
import { runAbility, useFrameStore, useFrameSummary, useSteadyServices } from "./frameContext";

/** The bar above the editors: Run, the tabs, the statement history and the copy-as-CLI button. */
export function EditorToolbar() {
  const store = useFrameStore();
  const { tabs, status, isMac } = useSteadyServices();
  const { engineRunning, canRun } = runAbility(status, useFrameSummary().runInProgress);
  const runShortcut = shortcutLabel({ key: "Enter" }, isMac);
  const activeRunText = () => tabs.active()?.runText() ?? "";
  return (
    <div className="flex h-8 shrink-0 items-center gap-2 border-b border-line bg-surface-alt px-2">
      <button
        type="button"
        disabled={!canRun}
        title={`Run the selection, or everything when nothing is selected (${runShortcut})`}
        onClick={() => store.runStatement(activeRunText())}
        className="inline-flex h-6 shrink-0 items-center gap-1 rounded bg-brand px-2.5 text-on-brand enabled:hover:bg-brand-dark disabled:opacity-50"
      >
        <PlayIcon />
        Run
      </button>
      <div className="min-w-0 flex-1">
        <EditorTabStrip
          tabs={tabs.tabs}
          activeId={tabs.activeId}
          onActivate={tabs.activate}
          onClose={tabs.close}
          onNew={() => tabs.open()}
        />
      </div>
      {engineRunning ? null : (
        <span className="shrink-0 text-[12px] text-ink-muted">Statements can run once the engine is up.</span>
      )}
      <Popover label="Statement history" align="end" trigger={<HistoryIcon />} triggerClassName={iconButtonClass}>
        {(close) => (
          <StatementHistoryPicker
            canRun={canRun}
            onOpen={(text) => {
              close();
              store.openInEditor(text);
            }}
            onRun={(text) => {
              close();
              store.openInEditor(text);
              store.runStatement(text);
            }}
          />
        )}
      </Popover>
      <CopyCommandLineButton status={status} runText={activeRunText} />
    </div>
  );
}
