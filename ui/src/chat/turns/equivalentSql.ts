// The statement that a listing or installing tool call stands for, for calls that carry no
// statement of their own. Only plain names go into it, so no argument can change what it says.

const IDENTIFIER = /^[A-Za-z0-9_]+$/;
const VERSION = /^[A-Za-z0-9_.-]+$/;
/** Keys that never prevent the statement, whatever their value. */
const NEUTRAL_KEYS = new Set(["format", "row_limit"]);

type Args = Record<string, unknown>;

const asObject = (value: unknown): Args => (typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Args) : {});
const isEmptyValue = (value: unknown) => value === null || value === undefined || value === "" || value === false;
const identifier = (value: unknown): string | null => (typeof value === "string" && IDENTIFIER.test(value) ? value : null);

/** True when every key is one the tool takes, a neutral key, or holds an empty value. */
function onlyKeys(args: Args, allowed: readonly string[]): boolean {
  return Object.entries(args).every(([key, value]) => allowed.includes(key) || NEUTRAL_KEYS.has(key) || isEmptyValue(value));
}

/** Names in order, each an identifier; null when one is not. */
function names(args: Args, keys: readonly string[]): string[] | null {
  const found = keys.map((key) => identifier(args[key]));
  return found.every((name) => name !== null) ? (found as string[]) : null;
}

function showIn(args: Args, keys: readonly string[], noun: string): string | null {
  if (!onlyKeys(args, keys)) return null;
  const parts = names(args, keys);
  return parts ? `SHOW ${noun} IN ${parts.join(".")};` : null;
}

function registryList(args: Args): string | null {
  if (!onlyKeys(args, ["provider"])) return null;
  if (isEmptyValue(args.provider)) return "REGISTRY LIST;";
  const provider = identifier(args.provider);
  return provider ? `REGISTRY LIST ${provider};` : null;
}

function pullProvider(args: Args): string | null {
  if (!onlyKeys(args, ["provider", "version"])) return null;
  const provider = identifier(args.provider);
  if (!provider) return null;
  const version = args.version;
  if (isEmptyValue(version)) return `REGISTRY PULL ${provider};`;
  return typeof version === "string" && VERSION.test(version) ? `REGISTRY PULL ${provider} ${version};` : null;
}

/** The statement a call of `tool` with `args` stands for, or null when it stands for none. */
export function equivalentSql(tool: string, args: unknown): string | null {
  const a = asObject(args);
  switch (tool) {
    case "list_providers":
      return onlyKeys(a, []) ? "SHOW PROVIDERS;" : null;
    case "list_services":
      return showIn(a, ["provider"], "SERVICES");
    case "list_resources":
      return showIn(a, ["provider", "service"], "RESOURCES");
    case "list_methods":
      return showIn(a, ["provider", "service", "resource"], "METHODS");
    case "list_registry":
      return registryList(a);
    case "pull_provider":
      return pullProvider(a);
    default:
      return null;
  }
}
