import { isObject } from "../../backend/decode";
import type { ApprovalRequest } from "../../backend/types";
import type { ChatState } from "./chatTypes";

// The small vocabulary the chat views share: tool labels, a call's argument line, the conversation's
// title, its scroll key and the approvals that wait.

/** The labels under which the engine's tools are shown; `subagent` is a delegated agent's subtask. */
export const engineToolLabels: Readonly<Record<string, string>> = {
  server_info: "Server info",
  list_providers: "List providers",
  list_services: "List services",
  list_resources: "List resources",
  list_methods: "List methods",
  describe_method: "Describe method",
  validate_select_query: "Validate query",
  run_select_query: "Run query",
  run_mutation_query: "Run mutation",
  run_lifecycle_operation: "Run lifecycle operation",
  list_registry: "List registry",
  pull_provider: "Install provider",
  reload_credentials: "Reload credentials",
  query_library_search: "Search query library",
  query_library_get: "Get query library entry",
  subagent: "Subagent",
};

/** Returns the label of an engine tool; a tool without one shows its name. */
export function toolLabel(name: string): string {
  return Object.hasOwn(engineToolLabels, name) ? engineToolLabels[name] : name;
}

/** Returns "key: value, ..." of a call's arguments, leaving out `sql`, nulls and empty texts. */
export function argumentSummary(args: unknown): string {
  if (!isObject(args)) return "";
  return Object.entries(args)
    .filter(([key, value]) => key !== "sql" && value !== null && value !== "" && value !== undefined)
    .map(([key, value]) => `${key}: ${typeof value === "string" ? value : JSON.stringify(value)}`)
    .join(", ");
}

/** Returns the first message of the conversation on one line, cut to `max` characters; null without one. */
export function chatTitle(state: ChatState, max = 44): string | null {
  const first = state.items.find((item) => item.kind === "user");
  if (!first || first.kind !== "user") return null;
  const title = first.text.replace(/\s+/g, " ").trim();
  return title.length > max ? `${title.slice(0, max - 3).trimEnd()}...` : title;
}

/** Changes whenever an item is appended or the last item's text grows. */
export function scrollKey(state: ChatState): number {
  const last = state.items.at(-1);
  const textLength = last && "text" in last ? last.text.length : 0;
  return state.items.length * 100_000 + textLength;
}

/** Returns the requests of the approvals that wait for the user, in item order. */
export function pendingApprovals(state: ChatState): ApprovalRequest[] {
  const pending: ApprovalRequest[] = [];
  for (const item of state.items) {
    if (item.kind === "tool" && item.approval?.decision === "pending") pending.push(item.approval.request);
  }
  return pending;
}
