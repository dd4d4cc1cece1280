import { editorPlaceholderText } from "../editor/placeholderText";
import { SqlEditor } from "../editor/SqlEditor";
import { useFrameState, useFrameStore, useSteadyServices } from "./frameContext";

/** One tab panel per editor tab, all mounted; only the active tab's panel shows. */
export function EditorArea({ height }: { height: number }) {
  const store = useFrameStore();
  const { tabs } = useSteadyServices();
  const installed = useFrameState((s) => s.installed);
  const sample = editorPlaceholderText(installed);
  return (
    <div className="relative shrink-0 overflow-hidden" style={{ height }}>
      {tabs.tabs.map((tab) => (
        <div key={tab.id} role="tabpanel" aria-label={tab.title} hidden={tab.id !== tabs.activeId} className="absolute inset-0">
          <SqlEditor
            ref={(handle) => tabs.register(tab.id, handle)}
            initialText={tabs.initialText(tab.id)}
            catalog={store.catalog}
            sample={sample}
            onRun={store.runStatement}
            onChange={(text) => tabs.changed(tab.id, text)}
          />
        </div>
      ))}
    </div>
  );
}
