import type { BackendClient } from "../backend/client";
import { toUiError } from "../backend/uiError";
import type { ExplorerNode } from "./nodes";
import { buildStatementTemplate, noSelectMethodMessage, otherSelectMethodsNote, pickSelectMethod } from "./templates";

// The explorer's "Generate" actions: fetch what the template needs (outside the tree's cache) and
// build it. Each resolves with the template text or the message for the error line; never rejects.

export type TemplateOutcome = { ok: true; text: string } | { ok: false; error: string };

async function templateFor(client: BackendClient, method: ExplorerNode, verb: string, note: string): Promise<TemplateOutcome> {
  const { provider, service = "", resource = "", method: name = "" } = method.path;
  try {
    const fields = await client.explorer.methodFields(provider, service, resource, name);
    return { ok: true, text: buildStatementTemplate(method.path, verb, name, fields, note) };
  } catch (failure) {
    return { ok: false, error: toUiError(failure).message };
  }
}

/** "Generate {VERB} statement" on a method node. */
export function generateMethodTemplate(client: BackendClient, method: ExplorerNode): Promise<TemplateOutcome> {
  return templateFor(client, method, method.verb, "");
}

/** "Generate SELECT" on a resource node: the SELECT method that needs the fewest parameters. */
export async function generateSelectTemplate(client: BackendClient, resource: ExplorerNode): Promise<TemplateOutcome> {
  const { provider, service = "", resource: name = "" } = resource.path;
  let methods;
  try {
    methods = await client.explorer.methods(provider, service, name);
  } catch (failure) {
    return { ok: false, error: toUiError(failure).message };
  }
  const chosen = pickSelectMethod(methods);
  if (!chosen) return { ok: false, error: noSelectMethodMessage(resource.path) };
  const methodNode = { ...resource, path: { ...resource.path, method: chosen.name } };
  return templateFor(client, methodNode, "SELECT", otherSelectMethodsNote(methods, chosen));
}
