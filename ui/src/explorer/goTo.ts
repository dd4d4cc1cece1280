import type { ExplorerStore } from "./explorerStore";
import { pathKey, type ExplorerNode, type NodePath } from "./nodes";

// The go-to box's rules: reading "provider.service.resource" and finding that node in the tree.

/** Returns the path named by `text`, or null when it is not one to three non-empty names. */
export function parseGoToTarget(text: string): NodePath | null {
  let body = text.trim();
  if (body.endsWith(";")) body = body.slice(0, -1);
  const parts = body.split(".").map((part) => {
    const trimmed = part.trim();
    return trimmed.length >= 2 && trimmed.startsWith('"') && trimmed.endsWith('"') ? trimmed.slice(1, -1) : trimmed;
  });
  if (parts.length < 1 || parts.length > 3 || parts.some((part) => part === "")) return null;
  const [provider, service, resource] = parts;
  return { provider, ...(service !== undefined && { service }), ...(resource !== undefined && { resource }) };
}

export const GO_TO_FORMAT_ERROR = "Enter one to three names separated by dots.";

export type GoToResult =
  | { ok: true; target: ExplorerNode; expand: string[] }
  | { ok: false; error: string };

const sameName = (label: string, name: string) => label.toLowerCase() === name.toLowerCase();

/**
 * Finds the node that `text` names, loading the provider's services and the service's resources as
 * needed. Returns the node and the ids to expand, or the error text for the user; never rejects.
 */
export async function lookUpTarget(store: ExplorerStore, text: string): Promise<GoToResult> {
  const path = parseGoToTarget(text);
  if (!path) return { ok: false, error: GO_TO_FORMAT_ERROR };
  if (store.getSnapshot().roots.status !== "loaded") return { ok: false, error: "The providers have not loaded yet." };
  const provider = store.providers().find((n) => sameName(n.label, path.provider));
  if (!provider) return { ok: false, error: `No installed provider is named ${path.provider}.` };
  if (path.service === undefined) return { ok: true, target: provider, expand: [provider.id] };
  try {
    const service = (await store.loadChildren(provider)).find((n) => sameName(n.label, path.service!));
    if (!service) return { ok: false, error: `${provider.label} has no service named ${path.service}.` };
    if (path.resource === undefined) return { ok: true, target: service, expand: [provider.id] };
    const resource = (await store.loadChildren(service)).find((n) => sameName(n.label, path.resource!));
    if (!resource) return { ok: false, error: `${pathKey(service.path)} has no resource named ${path.resource}.` };
    return { ok: true, target: resource, expand: [provider.id, service.id] };
  } catch (failure) {
    return { ok: false, error: (failure as { message?: string }).message ?? "Unknown error." };
  }
}
