import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import type { BackendClient } from "../../src/backend/client";
import { BackendProvider } from "../../src/backend/context";
import { MarkdownView } from "../../src/markdown/MarkdownView";
import { galleryCases, galleryTables } from "./galleryCases";

// The browser tests' chart gallery: every chart kind as the chat shows it, in fixed-width columns,
// so screenshots can be compared across themes. Only the e2e bundle carries it.

const ignore = () => undefined;

function Gallery() {
  return (
    <div style={{ height: "100%", overflow: "auto", background: "var(--color-surface)", padding: 16 }}>
      <div style={{ display: "flex", flexDirection: "column", gap: 24 }}>
        {galleryCases.map((gallery) => (
          <section key={gallery.name} data-case={gallery.name} style={{ width: gallery.width, padding: 8, boxSizing: "content-box" }}>
            <MarkdownView text={gallery.answer} onOpenInEditor={ignore} charts={{ tables: galleryTables, onShowTable: ignore }} />
          </section>
        ))}
      </div>
    </div>
  );
}

/** Draws the gallery on #root in the theme the address names (?theme=dark). */
export function startChartGallery(client: BackendClient) {
  if (new URLSearchParams(location.search).get("theme") === "dark") document.documentElement.dataset.theme = "dark";
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <BackendProvider client={client}>
        <Gallery />
      </BackendProvider>
    </StrictMode>,
  );
}
