import { defineConfig } from "vitest/config";

// Browser tests: e2e/**/*.e2e.ts in Node, driving Debian's Chromium through playwright-core
// against the e2e bundle, which the global set-up builds and serves.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.ts"],
    globalSetup: ["e2e/support/globalSetup.ts"],
    testTimeout: 60_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
