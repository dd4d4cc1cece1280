import { useCallback, useDeferredValue, useEffect, useImperativeHandle, useMemo, useRef, useState, useSyncExternalStore, type Ref } from "react";
import { copyToClipboard } from "../backend/clipboard";
import { useBackend } from "../backend/context";
import { ContextMenu } from "../controls/ContextMenu";
import { catalogFromExplorer, emptyCatalog, type CompletionCatalog } from "../editor/catalog";
import { CloseIcon, GoToIcon, PlusIcon, RefreshIcon, Spinner } from "../theme/icons";
import { IconButton } from "../theme/IconButton";
import { AddProviderDialog } from "./AddProviderDialog";
import { ExplorerRow } from "./ExplorerRow";
import { ExplorerStore } from "./explorerStore";
import { FilterBox } from "./FilterBox";
import { GoToBox } from "./GoToBox";
import { lookUpTarget } from "./goTo";
import { nodeMenuItems } from "./nodeMenu";
import { providerIcon, type ExplorerNode } from "./nodes";
import { generateMethodTemplate, generateSelectTemplate, type TemplateOutcome } from "./templateActions";
import { describeStatement, pullStatement } from "./templates";
import { filteredRows, filterHint, filterNeedle, filterNote, visibleRows } from "./treeRows";
import { newerVersion, updateCheckMessage } from "./versions";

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

/** How long a row shows the copy confirmation. */
export const COPY_CONFIRMATION_MS = 1200;

interface MenuAt {
  node: ExplorerNode;
  x: number;
  y: number;
}

/** The explorer's pane: header, filter, status line and the registry tree with its overlays. */
export function ExplorerPanel(p: ExplorerPanelProps) {
  const client = useBackend();
  const store = useMemo(() => new ExplorerStore(client), [client]);
  const snap = useSyncExternalStore(store.subscribe, store.getSnapshot);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [selected, setSelected] = useState<string | null>(null);
  const [copied, setCopied] = useState<string | null>(null);
  const [menu, setMenu] = useState<MenuAt | null>(null);
  const [goToOpen, setGoToOpen] = useState(false);
  const [addOpen, setAddOpen] = useState(false);
  const [errorLine, setErrorLine] = useState<string | null>(null);
  const [infoLine, setInfoLine] = useState<string | null>(null);
  const [filterText, setFilterText] = useState("");
  const [pendingFocus, setPendingFocus] = useState<string | null>(null);
  const tree = useRef<HTMLDivElement>(null);
  const copyToken = useRef(0);
  // Moves each time the go-to box closes, so a lookup still running then goes nowhere.
  const goToOpening = useRef(0);
  // The latest update check; an earlier one that ends later changes nothing.
  const updateCheck = useRef(0);
  const { engineRunning, canRun, onCatalog, onInsert, onOpenStatement, onRunStatement } = p;

  const providers = snap.roots.status === "loaded" ? snap.roots.nodes : null;
  const hasProviders = providers !== null && providers.length > 0;
  const installed = useMemo(() => new Set(providers?.map((n) => n.label) ?? []), [providers]);

  const reloadRoots = useCallback(() => {
    if (engineRunning) setExpanded(new Set());
    void store.reload(engineRunning);
  }, [store, engineRunning]);

  useEffect(reloadRoots, [reloadRoots, p.refreshToken]);

  useEffect(() => {
    onCatalog(providers ? catalogFromExplorer(providers, snap.states) : emptyCatalog);
  }, [providers, snap.states, onCatalog]);

  const checkUpdates = useCallback(async () => {
    if (store.getSnapshot().roots.status !== "loaded") return;
    const check = ++updateCheck.current;
    setErrorLine(null);
    setInfoLine("Asking the registry");
    try {
      const registry = await store.refreshRegistry();
      if (check === updateCheck.current) setInfoLine(updateCheckMessage(store.providers(), registry));
    } catch (failure) {
      if (check !== updateCheck.current) return;
      setInfoLine(null);
      setErrorLine((failure as { message: string }).message);
    }
  }, [store]);

  useImperativeHandle(
    p.ref,
    () => ({ jump: () => setGoToOpen(true), addProvider: () => setAddOpen(true), checkUpdates: () => void checkUpdates() }),
    [checkUpdates],
  );

  const changeFilter = (text: string) => {
    setFilterText(text);
    if (text.trim() === "") store.stopReading();
    else store.loadUnrequestedServices();
  };

  const toggle = (node: ExplorerNode) => {
    setSelected(node.id);
    if (!node.expandable) return;
    if (expanded.has(node.id)) {
      setExpanded((set) => without(set, node.id));
    } else {
      setExpanded((set) => new Set(set).add(node.id));
      store.loadChildren(node).catch(() => undefined);
    }
  };

  const copy = async (node: ExplorerNode) => {
    if (node.copyText === null) return;
    if (!(await copyToClipboard(client, node.copyText))) return;
    const token = ++copyToken.current;
    setCopied(node.id);
    setTimeout(() => {
      if (copyToken.current === token) setCopied(null);
    }, COPY_CONFIRMATION_MS);
  };

  const openTemplate = async (make: () => Promise<TemplateOutcome>) => {
    setErrorLine(null);
    const outcome = await make();
    if (outcome.ok) onOpenStatement(outcome.text);
    else setErrorLine(outcome.error);
  };

  const menuItemsFor = (node: ExplorerNode) =>
    nodeMenuItems(node, {
      canRun,
      updateTo: node.kind === "provider" ? newerVersion(node, snap.registry) : null,
      copy: (n) => void copy(n),
      insert: onInsert,
      update: (n) => onRunStatement(pullStatement(n.label), false),
      generateSelect: (n) => void openTemplate(() => generateSelectTemplate(client, n)),
      describe: (n) => onRunStatement(`${describeStatement(n.path)}`, true),
      generateMethod: (n) => void openTemplate(() => generateMethodTemplate(client, n)),
    });

  const openMenu = (node: ExplorerNode, x: number, y: number) => {
    setSelected(node.id);
    setMenu(menuItemsFor(node).length > 0 ? { node, x, y } : null);
  };

  const closeGoTo = () => {
    goToOpening.current++;
    setGoToOpen(false);
  };

  const jumpTo = async (text: string): Promise<string | null> => {
    const opening = goToOpening.current;
    const found = await lookUpTarget(store, text);
    if (opening !== goToOpening.current) return null;
    if (!found.ok) return found.error;
    store.stopReading();
    setFilterText("");
    setExpanded((set) => new Set([...set, ...found.expand]));
    setSelected(found.target.id);
    setPendingFocus(found.target.id);
    return null;
  };

  useEffect(() => {
    if (!pendingFocus) return;
    const rows = tree.current?.querySelectorAll<HTMLElement>("[data-node]") ?? [];
    const row = [...rows].find((el) => el.dataset.node === pendingFocus);
    if (!row) return;
    row.scrollIntoView({ block: "nearest" });
    row.focus();
    setPendingFocus(null);
  });

  const needle = useDeferredValue(filterNeedle(filterText));
  const filtered = providers && needle !== "" ? filteredRows(providers, needle, expanded, snap.states) : null;
  const rows = filtered ? filtered.rows : providers ? visibleRows(providers, expanded, snap.states) : [];
  const hint = providers ? filterHint(filterNeedle(filterText), snap.reading, store.unreadServices().length) : null;
  const statusText = errorLine ?? infoLine;

  return (
    <div className="relative flex h-full flex-col bg-surface-alt">
      <div className="flex h-8 shrink-0 items-center border-b border-line pr-1 pl-3">
        <span className="flex-1 text-[11px] font-semibold tracking-wider text-ink-muted uppercase">Explorer</span>
        <IconButton label={`Go to resource (${p.jumpShortcut})`} disabled={!hasProviders} onClick={() => setGoToOpen(true)}>
          <GoToIcon />
        </IconButton>
        <IconButton label="Add provider" disabled={!engineRunning} onClick={() => setAddOpen(true)}>
          <PlusIcon />
        </IconButton>
        <IconButton label="Reload providers" disabled={!engineRunning} onClick={reloadRoots}>
          <RefreshIcon />
        </IconButton>
      </div>
      <FilterBox
        text={filterText}
        disabled={!hasProviders}
        hint={hint}
        onChange={changeFilter}
        onReadAll={() => void store.readAllResources()}
      />
      {statusText !== null ? (
        <div className="flex shrink-0 items-start gap-1 border-b border-line px-3 py-1">
          <span className={["selectable flex-1 text-[12px]", errorLine !== null ? "text-danger" : "text-ink-muted"].join(" ")}>
            {statusText}
          </span>
          <IconButton
            label="Dismiss"
            onClick={() => {
              setErrorLine(null);
              setInfoLine(null);
            }}
          >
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
                selected={selected === row.node.id}
                copied={copied === row.node.id}
                icon={row.node.kind === "provider" ? providerIcon(snap.icons, row.node.label) : undefined}
                updateTo={row.node.kind === "provider" ? newerVersion(row.node, snap.registry) : null}
                highlight={filterText}
                hasMenu={menuItemsFor(row.node).length > 0}
                onToggle={() => toggle(row.node)}
                onOpen={() => toggle(row.node)}
                onClose={() => setExpanded((set) => without(set, row.node.id))}
                onInsert={() => onInsert(row.node.label)}
                onCopy={() => void copy(row.node)}
                onMenu={(x, y) => openMenu(row.node, x, y)}
              />
            ))}
            {filtered ? <FilterNote shown={filtered.rows.length} total={filtered.total} /> : null}
            {!hasProviders ? (
              <div className="space-y-2 px-3 py-2 text-ink-muted">
                <div>No providers are installed yet.</div>
                <button
                  type="button"
                  className="inline-flex h-7 items-center gap-1.5 rounded bg-brand px-2.5 text-on-brand"
                  onClick={() => setAddOpen(true)}
                >
                  <PlusIcon /> Add provider
                </button>
              </div>
            ) : null}
          </>
        )}
      </div>
      {goToOpen ? <GoToBox onJump={jumpTo} onClose={closeGoTo} /> : null}
      {menu ? (
        <ContextMenu
          x={menu.x}
          y={menu.y}
          label={`Actions for ${menu.node.label}`}
          items={menuItemsFor(menu.node)}
          onClose={() => setMenu(null)}
        />
      ) : null}
      {addOpen ? (
        <AddProviderDialog
          installed={installed}
          canRun={canRun}
          onInstall={(name) => onRunStatement(pullStatement(name), false)}
          onClose={() => setAddOpen(false)}
        />
      ) : null}
    </div>
  );
}

function FilterNote({ shown, total }: { shown: number; total: number }) {
  const note = filterNote(shown, total);
  return note ? <div className="px-3 py-1.5 text-[12px] text-ink-muted italic">{note}</div> : null;
}

function without(set: ReadonlySet<string>, id: string): Set<string> {
  const next = new Set(set);
  next.delete(id);
  return next;
}
