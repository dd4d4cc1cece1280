import { defineConfig } from "vitest/config";
import tailwindcss from "@tailwindcss/vite";

// The native shell embeds exactly three files: index.html, one script and one style sheet.
export default defineConfig({
  base: "./",
  publicDir: false,
  plugins: [tailwindcss()],
  esbuild: { jsx: "automatic" },
  build: {
    outDir: process.env.VORLANE_UI_OUT ?? "dist",
    emptyOutDir: true,
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
        entryFileNames: "assets/index-[hash].js",
        assetFileNames: "assets/index-[hash][extname]",
      },
    },
  },
  test: {
    environment: "jsdom",
    globals: true,
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
