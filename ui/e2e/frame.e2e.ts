import { mkdtemp, readdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Locator } from "playwright-core";
import { afterEach, describe, expect, test } from "vitest";
import { openApp, withFake, type OpenedApp } from "./support/browser";

// The frame in Chromium on the fake backend: both themes, the menus and their shortcuts, and each
// engine state. Screenshots land in test-artifacts/ui-e2e/.

let app: OpenedApp | null = null;
afterEach(async () => {
  await app?.close();
  app = null;
});

const cssVar = (name: string) => `getComputedStyle(document.documentElement).getPropertyValue("${name}").trim()`;

describe("themes", () => {
  test.each([
    ["light", "light", "#fff"],
    ["dark", "dark", "#161b22"],
  ] as const)("the stored %s theme is applied before the first paint", async (stored, theme, surface) => {
    app = await openApp({ storage: { "workbench.theme": stored } });
    const { page } = app;
    expect(await page.getAttribute("html", "data-theme")).toBe(theme);
    expect(await page.evaluate(cssVar("--color-surface"))).toBe(surface);
    await expect(page.getByRole("navigation", { name: "Main" }).isVisible()).resolves.toBe(true);
    await app.screenshot(`frame-${theme}`);
    expect(app.errors).toEqual([]);
  });

  test("the dark palette keeps the brand colours; text is selectable only where marked", async () => {
    app = await openApp({ storage: { "workbench.theme": "dark" } });
    const { page } = app;
    expect(await page.evaluate(cssVar("--color-brand"))).toBe("#0f4c81");
    expect(await page.evaluate(cssVar("--color-brand-light"))).toBe("#3d74a6");
    expect(await page.evaluate(cssVar("--color-accent"))).toBe("#7fb2e0");
    const userSelect = (selector: string) =>
      page.evaluate(`getComputedStyle(document.querySelector(${JSON.stringify(selector)})).userSelect`);
    expect(await userSelect("nav")).toBe("none");
    expect(await userSelect("footer .selectable")).toBe("text");
  });

  test("a spinner turns in 0.9 s, or 3 s when reduced motion is preferred", async () => {
    app = await openApp({ setup: (fake) => void fake.holdListen() });
    const spinner = app.page.locator("footer svg.animate-wb-spin");
    expect(await spinner.evaluate((el) => getComputedStyle(el).animationDuration)).toBe("0.9s");
    await app.page.emulateMedia({ reducedMotion: "reduce" });
    expect(await spinner.evaluate((el) => getComputedStyle(el).animationDuration)).toBe("3s");
  });

  test("the system's scheme is followed while the choice is system", async () => {
    app = await openApp({ colorScheme: "dark" });
    expect(await app.page.getAttribute("html", "data-theme")).toBe("dark");
    await app.page.emulateMedia({ colorScheme: "light" });
    await app.page.waitForFunction(() => document.documentElement.dataset.theme === "light");
  });
});

describe("menus", () => {
  test("a menu opens, the arrows move between menus, Escape closes", async () => {
    app = await openApp();
    const { page } = app;
    await page.getByRole("menuitem", { name: "View" }).click();
    const view = page.getByRole("menu", { name: "View" });
    await view.waitFor();
    await app.screenshot("menu-view-open");
    expect(await view.locator("[data-command]").count()).toBe(10);
    await page.keyboard.press("ArrowLeft");
    await page.getByRole("menu", { name: "Edit" }).waitFor();
    // With a menu open, the pointer on another title opens that one; a click there as well would
    // close it again once the hover has been drawn, so the test only hovers.
    await page.getByRole("menuitem", { name: "Help" }).hover();
    await page.getByRole("menu", { name: "Help" }).waitFor();
    await page.keyboard.press("ArrowRight");
    await page.getByRole("menu", { name: "File" }).waitFor();
    expect(await page.getByRole("menu", { name: "File" }).innerText()).toContain("Ctrl+N");
    await page.keyboard.press("Escape");
    await expect(page.getByRole("menu").count()).resolves.toBe(0);
  });

  test("choosing a theme entry switches the theme and ticks only that entry", async () => {
    app = await openApp();
    const { page } = app;
    await page.getByRole("menuitem", { name: "View" }).click();
    await page.locator('[data-command="themeDark"]').click();
    expect(await page.getAttribute("html", "data-theme")).toBe("dark");
    expect(await page.evaluate(() => localStorage.getItem("workbench.theme"))).toBe("dark");
    await page.getByRole("menuitem", { name: "View" }).click();
    const checked = page.locator('[role="menuitemradio"][aria-checked="true"]');
    expect(await checked.count()).toBe(1);
    expect(await checked.getAttribute("data-command")).toBe("themeDark");
    await app.screenshot("menu-theme-dark");
  });

  test("Help and File entries reach the backend and the window", async () => {
    app = await openApp();
    const { page } = app;
    for (const [menu, command] of [
      ["Help", "openDocs"],
      ["Help", "openQueryLibrary"],
      ["Help", "reportIssue"],
      ["Help", "showLog"],
      ["File", "exit"],
    ]) {
      await page.getByRole("menuitem", { name: menu, exact: true }).click();
      await page.locator(`[data-command="${command}"]`).click();
    }
    const calls = await withFake(page, (fake) => fake.calls.map((c) => [c.command, c.args.link ?? null]));
    const menuCalls = new Set(["open_link", "reveal_log", "closeWindow"]);
    expect(calls.filter(([c]) => menuCalls.has(c as string))).toEqual([
      ["open_link", "docs"],
      ["open_link", "queryLibrary"],
      ["open_link", "issues"],
      ["reveal_log", null],
      ["closeWindow", null],
    ]);
  });

  test("shortcuts switch views, toggle the sidebar and open the settings", async () => {
    app = await openApp();
    const { page } = app;
    const visibleView = () => page.locator("[data-view]:not(.hidden)").getAttribute("data-view");
    expect(await visibleView()).toBe("chat");
    for (const [key, view] of [
      ["Control+2", "explorer"],
      ["Control+3", "activity"],
      ["Control+4", "library"],
      ["Control+1", "chat"],
    ]) {
      await page.keyboard.press(key);
      expect(await visibleView()).toBe(view);
    }
    await page.keyboard.press("Control+2");
    await app.screenshot("view-explorer");
    await page.keyboard.press("Control+n");
    expect(await visibleView()).toBe("chat");
    expect(await withFake(page, (fake) => fake.callsOf("agent_reset").length)).toBe(1);

    const sidebar = page.getByRole("navigation", { name: "Main" });
    await page.keyboard.press("Control+b");
    expect((await sidebar.boundingBox())?.width).toBe(46);
    await page.getByRole("button", { name: "Show menu" }).waitFor();
    await page.keyboard.press("Control+b");
    expect((await sidebar.boundingBox())?.width).toBe(216);

    await page.keyboard.press("Control+Alt+2");
    expect(await visibleView()).toBe("chat");

    await page.keyboard.press("Control+,");
    await page.getByRole("dialog", { name: "Settings" }).waitFor();
    await page.keyboard.press("Escape");
    await expect(page.getByRole("dialog", { name: "Settings" }).count()).resolves.toBe(0);
    expect(app.errors).toEqual([]);
  });

  test("engine-dependent entries are disabled while the engine is down", async () => {
    app = await openApp({ setup: (fake, data) => (fake.status = data.fakeStatus("failed", { error: "x" })) });
    const { page } = app;
    await page.keyboard.press("Control+2");
    await page.locator('[role="tabpanel"]:not([hidden]) .cm-content').click();
    const editorFocused = () => page.evaluate(() => document.activeElement?.closest(".cm-editor") !== null);
    expect(await editorFocused()).toBe(true);
    await page.getByRole("menuitem", { name: "Query" }).click();
    expect(await page.locator('[data-command="run"]').isDisabled()).toBe(true);
    expect(await page.locator('[data-command="newTab"]').isDisabled()).toBe(false);
    // A press on a disabled entry leaves the focus where it was, as on any other entry.
    await page.locator('[data-command="run"]').click({ force: true });
    expect(await editorFocused()).toBe(true);
    await page.getByRole("menuitem", { name: "File" }).hover();
    expect(await page.locator('[data-command="restartEngine"]').isDisabled()).toBe(false);
  });
});

describe("splitters", () => {
  /** Presses on the splitter's centre, moves by (dx, dy) in five steps and lets go. */
  const drag = async (target: Locator, dx: number, dy: number) => {
    const box = (await target.boundingBox())!;
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    await target.page().mouse.move(x, y);
    await target.page().mouse.down();
    await target.page().mouse.move(x + dx, y + dy, { steps: 5 });
    await target.page().mouse.up();
  };

  test("the explorer width and editor height stop at their limits; the width is stored", async () => {
    app = await openApp({ storage: { "workbench.explorer.width": "1000" } });
    const { page } = app;
    await page.keyboard.press("Control+2");
    const explorerSplitter = page.getByRole("separator", { name: "Resize explorer" });
    const editorSplitter = page.getByRole("separator", { name: "Resize editor" });
    const paneWidth = () => explorerSplitter.evaluate((el) => (el.previousElementSibling as HTMLElement).offsetWidth);
    const editorHeight = () => editorSplitter.evaluate((el) => (el.previousElementSibling as HTMLElement).offsetHeight);
    expect(await paneWidth()).toBe(640);

    await drag(explorerSplitter, -2000, 0);
    expect(await paneWidth()).toBe(160);
    await drag(explorerSplitter, 100, 0);
    expect(await paneWidth()).toBe(260);
    expect(await page.evaluate(() => localStorage.getItem("workbench.explorer.width"))).toBe("260");
    await drag(editorSplitter, 0, -2000);
    expect(await editorHeight()).toBe(80);
    await drag(editorSplitter, 0, 100);
    expect(await editorHeight()).toBe(180);
    await app.screenshot("splitters-dragged");
  });

  test("dragged past the window's edge, each splitter leaves the other pane in view, also in a smaller window", async () => {
    app = await openApp({ viewport: { width: 1360, height: 860 } });
    const { page } = app;
    await page.keyboard.press("Control+2");
    const explorerSplitter = page.getByRole("separator", { name: "Resize explorer" });
    const editorSplitter = page.getByRole("separator", { name: "Resize editor" });
    // The results pane under the editor splitter, and the editor column beside the explorer's.
    const results = () =>
      editorSplitter.evaluate((el) => {
        const box = (el.nextElementSibling as HTMLElement).getBoundingClientRect();
        return { height: Math.round(box.height), bottom: Math.round(box.bottom), window: window.innerHeight };
      });
    const editorColumn = () =>
      explorerSplitter.evaluate((el) => {
        const box = (el.nextElementSibling as HTMLElement).getBoundingClientRect();
        return { width: Math.round(box.width), right: Math.round(box.right), window: window.innerWidth };
      });

    await drag(editorSplitter, 0, 3000);
    let seen = await results();
    expect(seen.height).toBeGreaterThanOrEqual(96);
    expect(seen.bottom).toBeLessThanOrEqual(seen.window);
    await expect(page.getByRole("tab", { name: "Results" }).isVisible()).resolves.toBe(true);
    // The splitter is still there to drag the editor back up.
    await drag(editorSplitter, 0, -200);
    expect((await results()).height).toBe(seen.height + 200);

    await drag(explorerSplitter, 3000, 0);
    expect((await editorColumn()).width).toBeGreaterThanOrEqual(240);

    await drag(editorSplitter, 0, 3000);
    await page.setViewportSize({ width: 960, height: 600 });
    await page.waitForFunction(() => window.innerHeight === 600);
    await page.waitForFunction(
      () => (document.querySelector('[aria-label="Resize editor"]')!.nextElementSibling as HTMLElement).offsetHeight >= 96,
    );
    seen = await results();
    expect(seen.bottom).toBeLessThanOrEqual(seen.window);
    const column = await editorColumn();
    expect(column.width).toBeGreaterThanOrEqual(240);
    expect(column.right).toBeLessThanOrEqual(column.window);
    await app.screenshot("splitters-small-window");
    expect(app.errors).toEqual([]);
  });
});

describe("editor tabs", () => {
  const strip = '[role="tablist"][aria-label="Editor tabs"]';
  const activeEditorText = (opened: OpenedApp) =>
    opened.page.locator('[role="tabpanel"]:not([hidden]) .cm-content').innerText();

  test("with eight tabs the active tab's close button and New tab stay inside the strip", async () => {
    app = await openApp({ viewport: { width: 1360, height: 860 } });
    const { page } = app;
    await page.keyboard.press("Control+2");
    for (let i = 0; i < 7; i++) await page.keyboard.press("Control+t");
    const tabs = page.locator(`${strip} [role="tab"]`);
    expect(await tabs.count()).toBe(8);
    // Whether the element lies wholly inside the strip's visible box.
    const insideStrip = (selector: string) =>
      page.evaluate(
        ([list, target]) => {
          const box = document.querySelector(list)!.getBoundingClientRect();
          const el = document.querySelector(target)!.getBoundingClientRect();
          return el.left >= box.left - 0.5 && el.right <= box.right + 0.5;
        },
        [strip, selector],
      );
    const overflows = await page.evaluate((list) => {
      const el = document.querySelector(list)!;
      return el.scrollWidth > el.clientWidth;
    }, strip);
    expect(overflows).toBe(true);
    const activeClose = `${strip} [aria-selected="true"] + button`;
    expect(await insideStrip(activeClose)).toBe(true);
    expect(await insideStrip(`${strip} button[aria-label="New tab"]`)).toBe(true);
    await app.screenshot("tabs-eight");
    await tabs.first().click();
    expect(await insideStrip(activeClose)).toBe(true);
    await page.keyboard.press("Control+t");
    expect(await insideStrip(activeClose)).toBe(true);
    expect(await insideStrip(`${strip} button[aria-label="New tab"]`)).toBe(true);
    expect(app.errors).toEqual([]);
  });

  test("typing straight after Ctrl+T, New tab or running a history entry again lands in the new tab", async () => {
    app = await openApp({
      setup: (fake) =>
        fake.reply("activity_list", {
          operator: [{ timestampMs: Date.now() - 60_000, sql: "SHOW SERVICES IN aws", outcome: "ok", rows: 3, elapsedMs: 4, error: null }],
          agent: [],
        }),
    });
    const { page } = app;
    await page.keyboard.press("Control+2");
    await page.keyboard.press("Control+t");
    await page.keyboard.type("SELECT 1");
    expect(await activeEditorText(app)).toBe("SELECT 1");

    await page.getByRole("button", { name: "New tab" }).click();
    await page.keyboard.type("SELECT 2");
    expect(await activeEditorText(app)).toBe("SELECT 2");

    await page.getByRole("button", { name: "Statement history" }).click();
    await page.getByRole("button", { name: "Run again in a new tab" }).click();
    await page.keyboard.press("End");
    await page.keyboard.type(" -- 3");
    expect((await activeEditorText(app)).split("\n")[0]).toBe("SHOW SERVICES IN aws; -- 3");
    expect(await page.locator(`${strip} [role="tab"]`).count()).toBe(4);
    expect(app.errors).toEqual([]);
  });
});

describe("engine status", () => {
  test("each state shows in the status bar, the banner and the details", async () => {
    // Hold the subscription so the page shows its own starting state first.
    app = await openApp({
      setup: (fake) => {
        (window as unknown as { releaseListen: () => void }).releaseListen = fake.holdListen();
      },
    });
    const { page } = app;
    const footer = page.locator("footer");
    await footer.getByText("Engine starting").waitFor();
    expect(await footer.locator("svg.animate-wb-spin").count()).toBe(1);
    await app.screenshot("engine-starting");

    await page.evaluate(() => (window as unknown as { releaseListen: () => void }).releaseListen());
    await footer.getByText("Engine running").waitFor();
    expect(await footer.innerText()).toContain("vorlane v0.9.4");
    await footer.getByRole("button", { name: "127.0.0.1:5444" }).click();
    await footer.getByText("Connection string copied").waitFor();
    expect(
      await withFake(page, (fake) => fake.callsOf("clipboard_write_text")[0]?.args.text),
    ).toBe("postgres://vorlane@127.0.0.1:5444/vorlane?sslmode=disable");
    await footer.getByRole("button", { name: "Engine details" }).click();
    const details = page.getByRole("dialog", { name: "Engine details" });
    await details.waitFor();
    expect(await details.innerText()).toContain("Found via PATH");
    await app.screenshot("engine-running-details");
    await page.keyboard.press("Escape");

    await withFake(page, (fake, data) =>
      fake.emitEngineStatus(
        data.fakeStatus("failed", {
          error: "Could not start the engine: <b>not markup</b>",
          logTail: ["line one", "line two"],
        }),
      ),
    );
    const banner = page.getByRole("alert");
    await banner.getByText("The engine is not running").waitFor();
    expect(await banner.innerText()).toContain("Could not start the engine: <b>not markup</b>");
    await banner.getByRole("button", { name: "Show engine output" }).click();
    expect(await banner.innerText()).toContain("line one\nline two");
    await footer.getByText("Engine not running").waitFor();
    await app.screenshot("engine-failed");
    await banner.getByRole("button", { name: "Try again" }).click();
    await footer.getByText("Engine running").waitFor();
    expect(await withFake(page, (fake) => fake.callsOf("engine_restart").length)).toBe(1);
    expect(await page.getByRole("alert").count()).toBe(0);

    await withFake(page, (fake, data) => fake.emitEngineStatus(data.fakeStatus("stopped")));
    await footer.getByText("Engine stopped").waitFor();
    await app.screenshot("engine-stopped");
    expect(app.errors).toEqual([]);
  });
});

describe("harness", () => {
  test("a page that never comes up leaves no browser profile behind", async () => {
    const root = await mkdtemp(join(tmpdir(), "vorlane-e2e-harness-"));
    try {
      const opening = openApp({
        tempRoot: root,
        readyTimeout: 3000,
        setup: () => {
          throw new Error("the page does not start");
        },
      });
      await expect(opening).rejects.toThrow();
      expect(await readdir(root)).toEqual([]);
    } finally {
      await rm(root, { recursive: true, force: true });
    }
  });
});
