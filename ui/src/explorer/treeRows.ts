import type { NodeState } from "./explorerStore";
import type { ExplorerNode } from "./nodes";

// The rows the tree draws, with and without a filter.

export interface TreeRow {
  node: ExplorerNode;
  depth: number;
  expanded: boolean;
  /** The node's children state; present only when the row is shown expanded. */
  state?: NodeState;
  /** While filtering: whether the node itself matches. */
  matched?: boolean;
}

/** The most rows drawn while filtering. */
export const FILTER_ROW_CAP = 400;

type States = ReadonlyMap<string, NodeState>;

function loadedChildren(states: States, id: string): readonly ExplorerNode[] | null {
  const state = states.get(id);
  return state?.status === "loaded" ? state.nodes : null;
}

function pushSubtree(rows: TreeRow[], node: ExplorerNode, depth: number, expanded: ReadonlySet<string>, states: States) {
  const open = expanded.has(node.id);
  rows.push(open ? { node, depth, expanded: true, state: states.get(node.id) } : { node, depth, expanded: false });
  if (!open) return;
  for (const child of loadedChildren(states, node.id) ?? []) pushSubtree(rows, child, depth + 1, expanded, states);
}

/** Rows without a filter: depth first, children only under expanded, loaded nodes. */
export function visibleRows(roots: readonly ExplorerNode[], expanded: ReadonlySet<string>, states: States): TreeRow[] {
  const rows: TreeRow[] = [];
  for (const root of roots) pushSubtree(rows, root, 0, expanded, states);
  return rows;
}

const SEARCHABLE = new Set(["provider", "service", "resource", "method"]);

/** Returns the filter's needle: the trimmed, lower-cased text ("" for no filter). */
export function filterNeedle(text: string): string {
  return text.trim().toLowerCase();
}

/** Whether the node itself matches a non-empty needle. */
export function nodeMatches(node: ExplorerNode, needle: string): boolean {
  return SEARCHABLE.has(node.kind) && node.label.toLowerCase().includes(needle);
}

function filteredSubtree(
  node: ExplorerNode,
  depth: number,
  needle: string,
  expanded: ReadonlySet<string>,
  states: States,
): TreeRow[] {
  const below: TreeRow[] = [];
  for (const child of loadedChildren(states, node.id) ?? []) {
    below.push(...filteredSubtree(child, depth + 1, needle, expanded, states));
  }
  const matched = nodeMatches(node, needle);
  if (below.length > 0) {
    return [{ node, depth, expanded: true, state: states.get(node.id), matched }, ...below];
  }
  if (!matched) return [];
  const rows: TreeRow[] = [];
  pushSubtree(rows, node, depth, expanded, states);
  rows[0] = { ...rows[0], matched: true };
  return rows;
}

export interface FilteredRows {
  rows: TreeRow[];
  /** Every row the filter would show, before the cap. */
  total: number;
}

/** Rows while filtering, capped at `cap`; see the explorer filter's rules. */
export function filteredRows(
  roots: readonly ExplorerNode[],
  needle: string,
  expanded: ReadonlySet<string>,
  states: States,
  cap = FILTER_ROW_CAP,
): FilteredRows {
  const all: TreeRow[] = [];
  for (const root of roots) all.push(...filteredSubtree(root, 0, needle, expanded, states));
  return { rows: all.slice(0, cap), total: all.length };
}

/** The note after filtered rows: the cap note, the no-match note, or null. */
export function filterNote(shown: number, total: number): string | null {
  if (total === 0) return "Nothing that has been loaded matches.";
  if (total > shown) return `Showing the first ${formatCount(shown)} of ${formatCount(total)} rows. Type more to narrow the list.`;
  return null;
}

function formatCount(n: number): string {
  return n.toString().replace(/\B(?=(\d{3})+(?!\d))/g, ",");
}

/** The hint under the filter box, or null. */
export function filterHint(needle: string, reading: { done: number; total: number } | null, unread: number): string | null {
  if (needle === "") return null;
  if (reading) return `Reading resources: ${reading.done} of ${reading.total} services. Esc stops.`;
  if (unread > 0) return `Resources are searched in opened services. Enter reads the other ${unread}.`;
  return null;
}

/** Splits `text` at the first case-insensitive occurrence of the trimmed `highlight`. */
export function highlightParts(text: string, highlight: string): { before: string; match: string; after: string } | null {
  const needle = highlight.trim().toLowerCase();
  if (needle === "") return null;
  const at = text.toLowerCase().indexOf(needle);
  if (at < 0) return null;
  return { before: text.slice(0, at), match: text.slice(at, at + needle.length), after: text.slice(at + needle.length) };
}
