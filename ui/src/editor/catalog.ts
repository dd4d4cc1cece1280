// What SQL completion knows of the registry: only what the explorer already loaded.

export interface FieldEntry {
  name: string;
  type: string;
}

export interface CompletionCatalog {
  providers: readonly string[];
  services(provider: string): readonly string[] | undefined;
  resources(provider: string, service: string): readonly string[] | undefined;
  fields(provider: string, service: string, resource: string): readonly FieldEntry[] | undefined;
}

export const emptyCatalog: CompletionCatalog = {
  providers: [],
  services: () => undefined,
  resources: () => undefined,
  fields: () => undefined,
};

/** The parts of an explorer node that completion reads. */
export interface CatalogNode {
  id: string;
  kind: string;
  label: string;
  detail: string;
  children?: readonly CatalogNode[];
}

/** The load state of one node's children, as the explorer keeps it. */
export type CatalogNodeState =
  | { status: "loading" }
  | { status: "loaded"; nodes: readonly CatalogNode[] }
  | { status: "error"; message: string };

export type NodeStateLookup = ReadonlyMap<string, CatalogNodeState> | Readonly<Record<string, CatalogNodeState>>;

function lookup(states: NodeStateLookup, id: string): readonly CatalogNode[] | undefined {
  const state = states instanceof Map ? states.get(id) : (states as Record<string, CatalogNodeState>)[id];
  return state && state.status === "loaded" ? state.nodes : undefined;
}

/** Builds the catalog from the explorer's root provider nodes and its node-state map; never fails. */
export function catalogFromExplorer(roots: readonly CatalogNode[], states: NodeStateLookup): CompletionCatalog {
  const labels = (nodes: readonly CatalogNode[] | undefined) => nodes?.map((node) => node.label);
  return {
    providers: roots.map((node) => node.label),
    services: (p) => labels(lookup(states, `p:${p}`)),
    resources: (p, s) => labels(lookup(states, `s:${p}.${s}`)),
    fields: (p, s, r) => {
      const path = `${p}.${s}.${r}`;
      const found: FieldEntry[] = [];
      const seen = new Set<string>();
      const add = (node: CatalogNode) => {
        if (seen.has(node.label)) return;
        seen.add(node.label);
        found.push({ name: node.label, type: node.detail });
      };
      for (const field of lookup(states, `fg:${path}`) ?? []) add(field);
      for (const method of lookup(states, `mg:${path}`) ?? []) {
        for (const group of lookup(states, method.id) ?? []) {
          for (const param of group.children ?? []) if (param.kind === "param") add(param);
        }
      }
      return found.length > 0 ? found : undefined;
    },
  };
}
