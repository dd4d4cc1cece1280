import type { ProviderVersion } from "../backend/types";

/** The registry providers whose lower-cased name contains the trimmed, lower-cased search, by name. */
export function registryMatches(providers: readonly ProviderVersion[], search: string): ProviderVersion[] {
  const needle = search.trim().toLowerCase();
  return providers
    .filter((p) => p.name.toLowerCase().includes(needle))
    .sort((a, b) => a.name.localeCompare(b.name));
}
