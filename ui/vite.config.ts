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
    // The one script is embedded in the executable and read from memory, never over a network:
    // the size warning meant for code split across downloads does not apply. Bound it well above
    // today's size so a runaway bundle still shows.
    chunkSizeWarningLimit: 4096,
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
