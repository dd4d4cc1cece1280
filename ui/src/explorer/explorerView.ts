import type { ExplorerStore } from "./explorerStore";
import { lookUpTarget } from "./goTo";
import type { ExplorerNode } from "./nodes";
import type { TemplateOutcome } from "./templateActions";
import { updateCheckMessage } from "./versions";

// What the explorer's pane shows around the registry data: which nodes are open and selected, the
// filter, the status line, the open overlays and the copy confirmation. A plain class beside
// ExplorerStore, read the same way (useSyncExternalStore), so that its rules, the stale answers it
// drops among them, are tested without React.

/** How long a row shows the copy confirmation. */
export const COPY_CONFIRMATION_MS = 1200;

export interface MenuAt {
  node: ExplorerNode;
  x: number;
  y: number;
}

export interface ExplorerViewState {
  expanded: ReadonlySet<string>;
  selected: string | null;
  /** The node whose copy button shows its confirmation. */
  copied: string | null;
  menu: MenuAt | null;
  goToOpen: boolean;
  addOpen: boolean;
  /** The status line: an error, else information, else nothing. */
  errorLine: string | null;
  infoLine: string | null;
  filterText: string;
  /** A node the go-to box found, to be scrolled to and focused once its row is drawn. */
  pendingFocus: string | null;
}

export class ExplorerView {
  private state: ExplorerViewState = {
    expanded: new Set(),
    selected: null,
    copied: null,
    menu: null,
    goToOpen: false,
    addOpen: false,
    errorLine: null,
    infoLine: null,
    filterText: "",
    pendingFocus: null,
  };
  private listeners = new Set<() => void>();
  // Each copy takes a number; only the latest one's timer clears the confirmation.
  private copyGeneration = 0;
  // Moves each time the go-to box closes, so a lookup still running then goes nowhere.
  private goToGeneration = 0;
  // The latest update check; an earlier one that ends later changes nothing.
  private updateGeneration = 0;

  /** `copyText` puts a text on the clipboard and tells whether it did. */
  constructor(
    private readonly store: ExplorerStore,
    private readonly copyText: (text: string) => Promise<boolean>,
  ) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): ExplorerViewState => this.state;

  private update(change: Partial<ExplorerViewState>) {
    this.state = { ...this.state, ...change };
    for (const listener of [...this.listeners]) listener();
  }

  /** Reloads the providers; with the engine running every node closes first. */
  reload(engineRunning: boolean): void {
    if (engineRunning) this.update({ expanded: new Set() });
    void this.store.reload(engineRunning);
  }

  /** Selects the node and opens or closes it; opening loads its children. */
  toggle(node: ExplorerNode): void {
    if (!node.expandable) {
      this.update({ selected: node.id });
    } else if (this.state.expanded.has(node.id)) {
      this.update({ selected: node.id, expanded: without(this.state.expanded, node.id) });
    } else {
      this.update({ selected: node.id, expanded: new Set(this.state.expanded).add(node.id) });
      this.store.loadChildren(node).catch(() => undefined);
    }
  }

  collapse(id: string): void {
    this.update({ expanded: without(this.state.expanded, id) });
  }

  /** A blank filter stops the resource reading; any other text loads the services it searches. */
  changeFilter(text: string): void {
    this.update({ filterText: text });
    if (text.trim() === "") this.store.stopReading();
    else this.store.loadUnrequestedServices();
  }

  /** Copies the node's text and confirms it on the row for COPY_CONFIRMATION_MS; a failure shows nothing. */
  async copy(node: ExplorerNode): Promise<void> {
    if (node.copyText === null) return;
    if (!(await this.copyText(node.copyText))) return;
    const generation = ++this.copyGeneration;
    this.update({ copied: node.id });
    setTimeout(() => {
      if (generation === this.copyGeneration) this.update({ copied: null });
    }, COPY_CONFIRMATION_MS);
  }

  /** Builds a template: its text, or null with its failure on the error line. */
  async template(make: () => Promise<TemplateOutcome>): Promise<string | null> {
    this.update({ errorLine: null });
    const outcome = await make();
    if (outcome.ok) return outcome.text;
    this.update({ errorLine: outcome.error });
    return null;
  }

  /** Asks the registry for its versions and says which installed providers are behind. */
  async checkUpdates(): Promise<void> {
    if (this.store.getSnapshot().roots.status !== "loaded") return;
    const check = ++this.updateGeneration;
    this.update({ errorLine: null, infoLine: "Asking the registry" });
    try {
      const registry = await this.store.refreshRegistry();
      if (check === this.updateGeneration) this.update({ infoLine: updateCheckMessage(this.store.providers(), registry) });
    } catch (failure) {
      if (check === this.updateGeneration) this.update({ infoLine: null, errorLine: (failure as { message: string }).message });
    }
  }

  dismissStatus(): void {
    this.update({ errorLine: null, infoLine: null });
  }

  /** Selects the node and opens its menu when it has items. */
  openMenu(node: ExplorerNode, x: number, y: number, hasItems: boolean): void {
    this.update({ selected: node.id, menu: hasItems ? { node, x, y } : null });
  }

  closeMenu(): void {
    this.update({ menu: null });
  }

  openGoTo(): void {
    this.update({ goToOpen: true });
  }

  closeGoTo(): void {
    this.goToGeneration++;
    this.update({ goToOpen: false });
  }

  /**
   * Finds the node that `text` names and opens the tree down to it, selected and to be focused,
   * with the filter cleared. Returns the failure to show in the box, or null (also when the box
   * closed while the lookup ran: the answer then changes nothing).
   */
  async jumpTo(text: string): Promise<string | null> {
    const opening = this.goToGeneration;
    const found = await lookUpTarget(this.store, text);
    if (opening !== this.goToGeneration) return null;
    if (!found.ok) return found.error;
    this.store.stopReading();
    this.update({
      filterText: "",
      expanded: new Set([...this.state.expanded, ...found.expand]),
      selected: found.target.id,
      pendingFocus: found.target.id,
    });
    return null;
  }

  /** The row of the pending focus has been focused. */
  focused(): void {
    this.update({ pendingFocus: null });
  }

  openAdd(): void {
    this.update({ addOpen: true });
  }

  closeAdd(): void {
    this.update({ addOpen: false });
  }
}

function without(set: ReadonlySet<string>, id: string): Set<string> {
  const next = new Set(set);
  next.delete(id);
  return next;
}
