import { useCallback, useDeferredValue, useEffect, useImperativeHandle, useMemo, useRef, useSyncExternalStore, type Ref } from "react";
import { copyToClipboard } from "../backend/clipboard";
import { useBackend } from "../backend/context";
import { ContextMenu } from "../controls/ContextMenu";
import { catalogFromExplorer, emptyCatalog, type CompletionCatalog } from "../editor/catalog";
import { CloseIcon, GoToIcon, PlusIcon, RefreshIcon, Spinner } from "../theme/icons";
import { IconButton } from "../theme/IconButton";
import { AddProviderDialog } from "./AddProviderDialog";
import { ExplorerRow } from "./ExplorerRow";
import { ExplorerStore } from "./explorerStore";
import { ExplorerView } from "./explorerView";
import { FilterBox } from "./FilterBox";
import { GoToBox } from "./GoToBox";
import { nodeMenuItems } from "./nodeMenu";
import { providerIcon, type ExplorerNode } from "./nodes";
import { generateMethodTemplate, generateSelectTemplate, type TemplateOutcome } from "./templateActions";
import { describeStatement, pullStatement } from "./templates";
import { filteredRows, filterHint, filterNeedle, filterNote, visibleRows } from "./treeRows";
import { newerVersion } from "./versions";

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

/** The explorer's pane: header, filter, status line and the registry tree with its overlays. */
export function ExplorerPanel(p: ExplorerPanelProps) {
  const client = useBackend();
  const store = useMemo(() => new ExplorerStore(client), [client]);
  const view = useMemo(() => new ExplorerView(store, (text) => copyToClipboard(client, text)), [store, client]);
  const snap = useSyncExternalStore(store.subscribe, store.getSnapshot);
  const v = useSyncExternalStore(view.subscribe, view.getSnapshot);
  const tree = useRef<HTMLDivElement>(null);
  const { engineRunning, canRun, onCatalog, onInsert, onOpenStatement, onRunStatement } = p;

  const providers = snap.roots.status === "loaded" ? snap.roots.nodes : null;
  const hasProviders = providers !== null && providers.length > 0;
  const installed = useMemo(() => new Set(providers?.map((n) => n.label) ?? []), [providers]);

  const reloadRoots = useCallback(() => view.reload(engineRunning), [view, engineRunning]);

  useEffect(reloadRoots, [reloadRoots, p.refreshToken]);

  useEffect(() => {
    onCatalog(providers ? catalogFromExplorer(providers, snap.states) : emptyCatalog);
  }, [providers, snap.states, onCatalog]);

  useImperativeHandle(
    p.ref,
    () => ({ jump: () => view.openGoTo(), addProvider: () => view.openAdd(), checkUpdates: () => void view.checkUpdates() }),
    [view],
  );

  const openTemplate = async (make: () => Promise<TemplateOutcome>) => {
    const text = await view.template(make);
    if (text !== null) onOpenStatement(text);
  };

  const menuItemsFor = (node: ExplorerNode) =>
    nodeMenuItems(node, {
      canRun,
      updateTo: node.kind === "provider" ? newerVersion(node, snap.registry) : null,
      copy: (n) => void view.copy(n),
      insert: onInsert,
      update: (n) => onRunStatement(pullStatement(n.label), false),
      generateSelect: (n) => void openTemplate(() => generateSelectTemplate(client, n)),
      describe: (n) => onRunStatement(`${describeStatement(n.path)}`, true),
      generateMethod: (n) => void openTemplate(() => generateMethodTemplate(client, n)),
    });

  useEffect(() => {
    if (!v.pendingFocus) return;
    const rows = tree.current?.querySelectorAll<HTMLElement>("[data-node]") ?? [];
    const row = [...rows].find((el) => el.dataset.node === v.pendingFocus);
    if (!row) return;
    row.scrollIntoView({ block: "nearest" });
    row.focus();
    view.focused();
  });

  const needle = useDeferredValue(filterNeedle(v.filterText));
  const filtered = providers && needle !== "" ? filteredRows(providers, needle, v.expanded, snap.states) : null;
  const rows = filtered ? filtered.rows : providers ? visibleRows(providers, v.expanded, snap.states) : [];
  const hint = providers ? filterHint(filterNeedle(v.filterText), snap.reading, store.unreadServices().length) : null;
  const statusText = v.errorLine ?? v.infoLine;

  return (
    <div className="relative flex h-full flex-col bg-surface-alt">
      <div className="flex h-8 shrink-0 items-center border-b border-line pr-1 pl-3">
        <span className="flex-1 text-[11px] font-semibold tracking-wider text-ink-muted uppercase">Explorer</span>
        <IconButton label={`Go to resource (${p.jumpShortcut})`} disabled={!hasProviders} onClick={() => view.openGoTo()}>
          <GoToIcon />
        </IconButton>
        <IconButton label="Add provider" disabled={!engineRunning} onClick={() => view.openAdd()}>
          <PlusIcon />
        </IconButton>
        <IconButton label="Reload providers" disabled={!engineRunning} onClick={reloadRoots}>
          <RefreshIcon />
        </IconButton>
      </div>
      <FilterBox
        text={v.filterText}
        disabled={!hasProviders}
        hint={hint}
        onChange={(text) => view.changeFilter(text)}
        onReadAll={() => void store.readAllResources()}
      />
      {statusText !== null ? (
        <div className="flex shrink-0 items-start gap-1 border-b border-line px-3 py-1">
          <span className={["selectable flex-1 text-[12px]", v.errorLine !== null ? "text-danger" : "text-ink-muted"].join(" ")}>
            {statusText}
          </span>
          <IconButton label="Dismiss" onClick={() => view.dismissStatus()}>
            <CloseIcon />
          </IconButton>
        </div>
      ) : null}
      <div ref={tree} role="tree" aria-label="Providers" className="min-h-0 flex-1 overflow-auto py-1">
        {!engineRunning ? (
          <div className="px-3 py-2 text-ink-muted">The engine is not running. Providers appear here once it is.</div>
        ) : snap.roots.status === "loading" ? (
          <div className="flex items-center gap-2 px-3 py-2 text-ink-muted">
            <Spinner /> Loading providers
          </div>
        ) : snap.roots.status === "error" ? (
          <div className="selectable px-3 py-2 text-danger">{snap.roots.message}</div>
        ) : (
          <>
            {rows.map((row) => (
              <ExplorerRow
                key={row.node.id}
                row={row}
                selected={v.selected === row.node.id}
                copied={v.copied === row.node.id}
                icon={row.node.kind === "provider" ? providerIcon(snap.icons, row.node.label) : undefined}
                updateTo={row.node.kind === "provider" ? newerVersion(row.node, snap.registry) : null}
                highlight={v.filterText}
                hasMenu={menuItemsFor(row.node).length > 0}
                onToggle={() => view.toggle(row.node)}
                onOpen={() => view.toggle(row.node)}
                onClose={() => view.collapse(row.node.id)}
                onInsert={() => onInsert(row.node.label)}
                onCopy={() => void view.copy(row.node)}
                onMenu={(x, y) => view.openMenu(row.node, x, y, menuItemsFor(row.node).length > 0)}
              />
            ))}
            {filtered ? <FilterNote shown={filtered.rows.length} total={filtered.total} /> : null}
            {!hasProviders ? (
              <div className="space-y-2 px-3 py-2 text-ink-muted">
                <div>No providers are installed yet.</div>
                <button
                  type="button"
                  className="inline-flex h-7 items-center gap-1.5 rounded bg-brand px-2.5 text-on-brand"
                  onClick={() => view.openAdd()}
                >
                  <PlusIcon /> Add provider
                </button>
              </div>
            ) : null}
          </>
        )}
      </div>
      {v.goToOpen ? <GoToBox onJump={(text) => view.jumpTo(text)} onClose={() => view.closeGoTo()} /> : null}
      {v.menu ? (
        <ContextMenu
          x={v.menu.x}
          y={v.menu.y}
          label={`Actions for ${v.menu.node.label}`}
          items={menuItemsFor(v.menu.node)}
          onClose={() => view.closeMenu()}
        />
      ) : null}
      {v.addOpen ? (
        <AddProviderDialog
          installed={installed}
          canRun={canRun}
          onInstall={(name) => onRunStatement(pullStatement(name), false)}
          onClose={() => view.closeAdd()}
        />
      ) : null}
    </div>
  );
}

function FilterNote({ shown, total }: { shown: number; total: number }) {
  const note = filterNote(shown, total);
  return note ? <div className="px-3 py-1.5 text-[12px] text-ink-muted italic">{note}</div> : null;
}
