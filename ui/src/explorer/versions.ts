import type { ExplorerNode } from "./nodes";

// Registry versions: which installed providers the registry has a newer version of.

const VERSION = /^v?(\d+)\.(\d+)\.(\d+)$/;

/**
 * Compares two "[v]N.N.N" versions by number: negative, zero or positive as `a` is lower, equal or
 * higher; null when either text has another form (such versions are never compared).
 */
export function compareVersions(a: string, b: string): number | null {
  const left = VERSION.exec(a.trim());
  const right = VERSION.exec(b.trim());
  if (!left || !right) return null;
  for (let i = 1; i <= 3; i++) {
    // BigInt: a long digit group must not lose its last digits to floating point.
    const x = BigInt(left[i]);
    const y = BigInt(right[i]);
    if (x !== y) return x < y ? -1 : 1;
  }
  return 0;
}

/** The registry's version when it is newer than the provider's installed one, else null. */
export function newerVersion(provider: ExplorerNode, registry: ReadonlyMap<string, string>): string | null {
  const offered = registry.get(provider.label);
  if (offered === undefined) return null;
  const order = compareVersions(provider.detail, offered);
  return order !== null && order < 0 ? offered : null;
}

/** The info line of the update check for the loaded providers. */
export function updateCheckMessage(providers: readonly ExplorerNode[], registry: ReadonlyMap<string, string>): string {
  if (providers.length === 0) return "No provider is installed.";
  const names = providers.filter((p) => newerVersion(p, registry) !== null).map((p) => p.label);
  if (names.length === 0) return "Every installed provider is at the version the registry has.";
  return `The registry has a newer version of ${names.join(", ")}. Update it from its menu.`;
}
