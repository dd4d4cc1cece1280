import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import type { BackendClient } from "./backend/client";
import { BackendProvider } from "./backend/context";
import { App } from "./frame/App";
import { applyStoredTheme } from "./theme/themeChoice";

/** Applies the stored theme, then draws the frame on #root; throws when there is no #root. */
export function startApp(client: BackendClient, doc: Document = document): void {
  applyStoredTheme(doc);
  const root = doc.getElementById("root");
  if (!root) throw new Error("Missing #root element");
  createRoot(root).render(
    <StrictMode>
      <BackendProvider client={client}>
        <App />
      </BackendProvider>
    </StrictMode>,
  );
}
