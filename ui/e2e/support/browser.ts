import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { inject } from "vitest";
import type { FakeBackend } from "../../src/backend/fakeClient";
import type * as FakeData from "../../src/backend/fakeData";

// Opens the e2e bundle in Debian's Chromium with a fresh profile. Page errors and console errors
// (content-policy refusals among them) are collected so a spec can assert there were none.

const CHROMIUM = process.env.VORLANE_CHROMIUM ?? "/usr/bin/chromium";
const ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export const ARTIFACTS = fileURLToPath(new URL("../../../test-artifacts/ui-e2e/", import.meta.url));

export interface OpenOptions {
  /** Scripts the fake before the page starts; runs in the page, so it must not close over test values. */
  setup?: (fake: FakeBackend, data: typeof FakeData, arg: unknown) => void;
  setupArg?: unknown;
  /** Values put in the page's local storage before it starts. */
  storage?: Record<string, string>;
  colorScheme?: "light" | "dark";
  viewport?: { width: number; height: number };
  /** How long the frame may take to draw its menu bar (ms). */
  readyTimeout?: number;
  /** The folder the fresh browser profile is made in. */
  tempRoot?: string;
  /** Appended to the bundle's address, such as "?harness=charts". */
  path?: string;
  /** What shows that the page is ready; the frame's menu bar when not given. */
  readySelector?: string;
}

export interface OpenedApp {
  page: Page;
  context: BrowserContext;
  errors: string[];
  screenshot(name: string): Promise<string>;
  close(): Promise<void>;
}

/**
 * Launches Chromium on the served bundle; resolves once the frame has drawn its menu bar (or the
 * element `readySelector` names). When the page does not come up, the browser is closed and its
 * profile removed before the failure is passed on.
 */
export async function openApp(options: OpenOptions = {}): Promise<OpenedApp> {
  const profile = await mkdtemp(join(options.tempRoot ?? tmpdir(), "vorlane-chromium-"));
  let context: BrowserContext | null = null;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM,
      args: ARGS,
      headless: true,
      viewport: options.viewport ?? { width: 1360, height: 860 },
      colorScheme: options.colorScheme ?? "light",
    });
    return await openPage(context, profile, options);
  } catch (error) {
    await context?.close().catch(() => undefined);
    await rm(profile, { recursive: true, force: true });
    throw error;
  }
}

async function openPage(context: BrowserContext, profile: string, options: OpenOptions): Promise<OpenedApp> {
  const page = context.pages()[0] ?? (await context.newPage());
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(`pageerror: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(`console: ${message.text()}`);
  });
  // Init scripts and evaluations go through the browser's debugging protocol, which the content
  // policy does not govern; the bundle itself still runs under the policy.
  const storage = JSON.stringify(options.storage ?? {});
  const setup = options.setup
    ? `window.__vorlaneFakeSetup = (fake, data) => (${options.setup.toString()})(fake, data, ${JSON.stringify(options.setupArg ?? null)});`
    : "";
  await page.addInitScript({
    content: `(() => { for (const [k, v] of Object.entries(${storage})) localStorage.setItem(k, v); ${setup} })();`,
  });
  await page.goto(inject("appUrl") + (options.path ?? ""));
  const ready = options.readySelector ? page.locator(options.readySelector).first() : page.getByRole("menubar", { name: "Application menu" });
  await ready.waitFor({ timeout: options.readyTimeout });
  return {
    page,
    context,
    errors,
    async screenshot(name) {
      await mkdir(ARTIFACTS, { recursive: true });
      const path = join(ARTIFACTS, `${name}.png`);
      await page.screenshot({ path });
      return path;
    },
    async close() {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

/** Runs `fn` in the page with the fake backend (and its data helpers); `fn` must not close over test values. */
export function withFake<R, A = null>(
  page: Page,
  fn: (fake: FakeBackend, data: typeof FakeData, arg: A) => R,
  arg?: A,
): Promise<Awaited<R>> {
  return page.evaluate(
    `(${fn.toString()})(window.__vorlaneFake, window.__vorlaneFakeData, ${JSON.stringify(arg ?? null)})`,
  ) as Promise<Awaited<R>>;
}
