import { LibraryPanel } from "../../views/LibraryPanel";
import { useFrameState, useFrameStore, useSteadyServices } from "../frameContext";

/** The query library view, given what the frame holds for it. */
export function LibraryHost() {
  const store = useFrameStore();
  const { library } = useSteadyServices();
  const installed = useFrameState((s) => s.installed);
  return (
    <LibraryPanel library={library} installed={installed} onOpenStatement={store.showStatement} onAddProvider={store.addProvider} />
  );
}
