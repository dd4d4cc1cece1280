import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import type { TestProject } from "vitest/node";
import { serveDirectory } from "./staticServer";

declare module "vitest" {
  export interface ProvidedContext {
    appUrl: string;
  }
}

/** Builds the e2e bundle (unless VORLANE_E2E_DIST names a built one) and serves it for every spec. */
export default async function setup(project: TestProject) {
  let dist = process.env.VORLANE_E2E_DIST;
  let built: string | null = null;
  if (!dist) {
    built = await mkdtemp(join(tmpdir(), "vorlane-ui-e2e-"));
    dist = built;
    await build({
      configFile: fileURLToPath(new URL("../../vite.e2e.config.ts", import.meta.url)),
      logLevel: "warn",
      build: { outDir: dist, emptyOutDir: true },
    });
  }
  const { url, server } = await serveDirectory(dist);
  project.provide("appUrl", url);
  return async () => {
    await new Promise((resolve) => server.close(resolve));
    if (built) await rm(built, { recursive: true, force: true });
  };
}
