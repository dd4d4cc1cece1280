import { fileURLToPath } from "node:url";
import { defineConfig, mergeConfig } from "vite";
import base from "./vite.config";

// The browser tests' bundle: the same build as the shipped page, entered through e2e/app so that
// the fake backend never reaches the shipped bundle.
const root = fileURLToPath(new URL("./e2e/app", import.meta.url));

export default mergeConfig(
  base,
  defineConfig({
    root,
    build: { outDir: process.env.VORLANE_E2E_OUT ?? fileURLToPath(new URL("./e2e/.dist", import.meta.url)) },
  }),
);
