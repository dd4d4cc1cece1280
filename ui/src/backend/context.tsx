import { createContext, useContext, type ReactNode } from "react";
import type { BackendClient } from "./client";

const BackendContext = createContext<BackendClient | null>(null);

export function BackendProvider({ client, children }: { client: BackendClient; children: ReactNode }) {
  return <BackendContext.Provider value={client}>{children}</BackendContext.Provider>;
}

/** Returns the page's backend client; throws when no `BackendProvider` is above the caller. */
export function useBackend(): BackendClient {
  const client = useContext(BackendContext);
  if (!client) throw new Error("useBackend needs a BackendProvider above it");
  return client;
}
