import type { BackendClient } from "../backend/client";
import type { ProviderIcon } from "../backend/types";
import { toUiError } from "../backend/uiError";
import {
  fieldNodes,
  methodFieldGroups,
  methodNodes,
  providerNodes,
  resourceGroups,
  resourceNodes,
  serviceNodes,
  type ExplorerNode,
} from "./nodes";

// The explorer's registry data: the provider list, each node's children, icons and registry
// versions. A plain class so the loading rules (joined requests, stale answers, errors not kept)
// can be tested without React; the panel subscribes with useSyncExternalStore.

export type NodeState =
  | { status: "loading" }
  | { status: "loaded"; nodes: readonly ExplorerNode[] }
  | { status: "error"; message: string };

export interface ReadingProgress {
  done: number;
  total: number;
}

export interface ExplorerSnapshot {
  roots: NodeState;
  /** Node id to the state of its children; a fresh map on every change. */
  states: ReadonlyMap<string, NodeState>;
  icons: Readonly<Record<string, ProviderIcon>>;
  /** Provider name to the version the registry offers. */
  registry: ReadonlyMap<string, string>;
  reading: ReadingProgress | null;
}

/** How many services the filter's reader loads at the same time. */
export const READING_WORKERS = 4;

export class ExplorerStore {
  private snapshot: ExplorerSnapshot = {
    roots: { status: "loading" },
    states: new Map(),
    icons: {},
    registry: new Map(),
    reading: null,
  };
  private cache = new Map<string, NodeState>();
  private inFlight = new Map<string, Promise<readonly ExplorerNode[]>>();
  private listeners = new Set<() => void>();
  // Answers begun under an older generation are dropped; a root load advances it.
  private rootGeneration = 0;
  // Readers stop when this moves: a new reading, a blank filter, a go-to or a root load.
  private readingGeneration = 0;

  constructor(private readonly client: BackendClient) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): ExplorerSnapshot => this.snapshot;

  /** The loaded provider nodes, or an empty list while they are not loaded. */
  providers(): readonly ExplorerNode[] {
    const roots = this.snapshot.roots;
    return roots.status === "loaded" ? roots.nodes : [];
  }

  /** The cached state of a node's children, if any. */
  stateOf(id: string): NodeState | undefined {
    return this.cache.get(id);
  }

  private update(change: Partial<ExplorerSnapshot>) {
    this.snapshot = { ...this.snapshot, ...change };
    for (const listener of [...this.listeners]) listener();
  }

  private record(generation: number, id: string, state: NodeState) {
    if (generation !== this.rootGeneration) return;
    this.cache.set(id, state);
    this.update({ states: new Map(this.cache) });
  }

  /**
   * Starts a root load: forgets every loaded node and, when the engine runs, requests the providers,
   * then (without waiting) their icons and the registry's versions. Resolves when the provider list
   * has settled; never rejects (a failure becomes the roots' error state).
   */
  async reload(engineRunning: boolean): Promise<void> {
    const generation = ++this.rootGeneration;
    this.stopReading();
    if (!engineRunning) return;
    this.cache.clear();
    this.inFlight.clear();
    this.update({ roots: { status: "loading" }, states: new Map(), reading: null });
    try {
      const nodes = providerNodes(await this.client.explorer.providers());
      if (generation !== this.rootGeneration) return;
      this.update({ roots: { status: "loaded", nodes } });
      void this.loadIcons(generation, nodes.map((n) => n.label));
      void this.refreshRegistry(generation).catch(() => undefined);
    } catch (failure) {
      if (generation === this.rootGeneration) this.update({ roots: { status: "error", message: toUiError(failure).message } });
    }
  }

  private async loadIcons(generation: number, names: string[]) {
    try {
      const icons = await this.client.providerIcons(names);
      if (generation === this.rootGeneration) this.update({ icons });
    } catch {
      // Providers keep their badges.
    }
  }

  /**
   * Asks the registry for its versions and replaces the version map unless a newer root load began.
   * Resolves with the map; rejects with the `UiError` of a failed request (the map is then kept).
   */
  async refreshRegistry(generation = this.rootGeneration): Promise<ReadonlyMap<string, string>> {
    let list;
    try {
      list = await this.client.explorer.registry();
    } catch (failure) {
      throw toUiError(failure);
    }
    const registry = new Map(list.map((p) => [p.name, p.version]));
    if (generation === this.rootGeneration) this.update({ registry });
    return registry;
  }

  /**
   * Returns the node's children: from the cache when loaded, the pending request when one runs,
   * else a new request. Rejects with the `UiError` of a failed request; failures are not kept, so
   * the next call asks again.
   */
  loadChildren(node: ExplorerNode): Promise<readonly ExplorerNode[]> {
    const cached = this.cache.get(node.id);
    if (cached?.status === "loaded") return Promise.resolve(cached.nodes);
    const pending = this.inFlight.get(node.id);
    if (pending) return pending;
    const generation = this.rootGeneration;
    this.record(generation, node.id, { status: "loading" });
    const load = this.request(node).then(
      (nodes) => {
        this.record(generation, node.id, { status: "loaded", nodes });
        return nodes;
      },
      (failure) => {
        const error = toUiError(failure);
        this.record(generation, node.id, { status: "error", message: error.message });
        throw error;
      },
    );
    const tracked = load.finally(() => {
      if (this.inFlight.get(node.id) === tracked) this.inFlight.delete(node.id);
    });
    this.inFlight.set(node.id, tracked);
    return tracked;
  }

  private async request(node: ExplorerNode): Promise<readonly ExplorerNode[]> {
    const { provider, service = "", resource = "", method = "" } = node.path;
    const api = this.client.explorer;
    switch (node.kind) {
      case "provider":
        return serviceNodes(provider, await api.services(provider));
      case "service":
        return resourceNodes(provider, service, await api.resources(provider, service));
      case "resource":
        return resourceGroups(node.path);
      case "fieldsGroup":
        return fieldNodes(node.path, await api.fields(provider, service, resource));
      case "methodsGroup":
        return methodNodes(node.path, await api.methods(provider, service, resource));
      case "method":
        return methodFieldGroups(node.path, await api.methodFields(provider, service, resource, method));
      default:
        return node.children ?? [];
    }
  }

  /** Starts loading the services of each provider that has no recorded state; failures stay in the tree. */
  loadUnrequestedServices(): void {
    for (const provider of this.providers()) {
      if (!this.cache.has(provider.id)) this.loadChildren(provider).catch(() => undefined);
    }
  }

  /** Services of loaded providers whose resources were never requested, in tree order. */
  unreadServices(): ExplorerNode[] {
    const found: ExplorerNode[] = [];
    for (const provider of this.providers()) {
      const state = this.cache.get(provider.id);
      if (state?.status !== "loaded") continue;
      for (const service of state.nodes) if (!this.cache.has(service.id)) found.push(service);
    }
    return found;
  }

  /** Ends a running resource reading: its workers take no further service. */
  stopReading(): void {
    this.readingGeneration++;
    if (this.snapshot.reading) this.update({ reading: null });
  }

  /**
   * Loads every provider's services, then the resources of every service not yet requested, with
   * at most `READING_WORKERS` requests at once. Resolves when the reading ends or is stopped.
   */
  async readAllResources(): Promise<void> {
    if (this.snapshot.roots.status !== "loaded") return;
    const generation = ++this.readingGeneration;
    const current = () => generation === this.readingGeneration;
    await Promise.all(this.providers().map((p) => this.loadChildren(p).catch(() => undefined)));
    const queue = this.unreadServices();
    if (queue.length === 0 || !current()) return;
    const progress = { done: 0, total: queue.length };
    this.update({ reading: { ...progress } });
    const worker = async () => {
      while (current()) {
        const service = queue.shift();
        if (!service) return;
        await this.loadChildren(service).catch(() => undefined);
        progress.done++;
        if (current()) this.update({ reading: { ...progress } });
      }
    };
    await Promise.all(Array.from({ length: READING_WORKERS }, worker));
    if (current()) this.update({ reading: null });
  }
}
