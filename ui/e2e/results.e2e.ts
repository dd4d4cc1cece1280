import { afterEach, describe, expect, test } from "vitest";
import type { FakeBackend } from "../src/backend/fakeClient";
import { openApp, withFake, type OpenedApp } from "./support/browser";

// The editor and results on the built bundle in Chromium, over the fake backend: a statement run
// from the keyboard, a failing one, stopping the wait, and a million rows streamed in the backend's
// real batch size while the grid stays usable. The large run prints figures; it asserts no speed.

let app: OpenedApp | null = null;
afterEach(async () => {
  await app?.close();
  app = null;
});

declare global {
  interface Window {
    __stream?: { release(): void; firstBatchAt: number; releasedAt: number; lastBatchAt: number };
  }
}

async function typeStatement(opened: OpenedApp, sql: string) {
  const { page } = opened;
  await page.getByRole("button", { name: "Explorer" }).first().click();
  const editor = page.locator('[role="tabpanel"]:not([hidden]) .cm-content');
  await editor.click();
  await page.keyboard.press("Control+A");
  await page.keyboard.press("Delete");
  await page.keyboard.insertText(sql);
}

const statusText = (opened: OpenedApp) =>
  opened.page.locator('[role="toolbar"]').filter({ has: opened.page.getByRole("tab", { name: /^Results/ }) });

describe("running statements", () => {
  test("a statement runs with Ctrl+Enter and shows its rows and row count", async () => {
    app = await openApp({
      setup: (fake) => {
        fake.handle("query_run", (args, call) => {
          call.emit({ event: "statementStarted", data: { index: 0, total: 1, sql: String(args.sql).trim() } });
          call.emit({ event: "columns", data: { index: 0, columns: ["name", "stars", "owner"] } });
          call.emit({
            event: "rows",
            data: { index: 0, rows: [["vorlane", "42", '{"login":"vorlane","id":12345678901234567890}'], ["other", null, null]] },
          });
          call.emit({ event: "statementFinished", data: { index: 0, rowCount: 2, elapsedMs: 12 } });
          return { statements: 1, completed: 1, failed: false, abandoned: false, elapsedMs: 13 };
        });
      },
    });
    await typeStatement(app, "SELECT name, stars FROM github.repos.repos");
    await app.page.keyboard.press("Control+Enter");
    await app.page.getByRole("gridcell", { name: "vorlane", exact: true }).waitFor();
    expect(await app.page.getByRole("gridcell", { name: "NULL" }).count()).toBe(2);
    await expect(statusText(app).innerText()).resolves.toContain("2 rows, 12 ms");
    const runs = await withFake(app.page, (fake) => fake.callsOf("query_run").map((c) => c.args.sql));
    expect(runs).toEqual(["SELECT name, stars FROM github.repos.repos"]);
    await app.page.getByRole("gridcell", { name: /"login"/ }).dblclick();
    await expect(app.page.locator("pre").filter({ hasText: "login" }).innerText()).resolves.toBe(
      '{\n  "login": "vorlane",\n  "id": 12345678901234567890\n}',
    );
    await app.screenshot("results-two-rows");
    expect(app.errors).toEqual([]);
  });

  test("a failing statement shows its error in the Messages list", async () => {
    app = await openApp({
      setup: (fake) => {
        fake.handle("query_run", (_args, call) => {
          call.emit({ event: "statementStarted", data: { index: 0, total: 2, sql: "SELECT * FROM nowhere" } });
          call.emit({
            event: "statementFailed",
            data: { index: 0, error: { severity: "ERROR", code: "42P01", message: "relation \"nowhere\" does not exist", connectionLost: false }, elapsedMs: 3 },
          });
          return { statements: 2, completed: 0, failed: true, abandoned: false, elapsedMs: 4 };
        });
      },
    });
    await typeStatement(app, "SELECT * FROM nowhere; SELECT 1;");
    await app.page.keyboard.press("Control+Enter");
    await app.page.getByText('relation "nowhere" does not exist').waitFor();
    await expect(app.page.getByText("ERROR 42P01").isVisible()).resolves.toBe(true);
    await expect(app.page.getByRole("tab", { name: /^Messages/ }).innerText()).resolves.toContain("1");
    await app.screenshot("results-failed");
  });

  test("Stop waiting abandons the run and says the engine may still run it", async () => {
    app = await openApp({
      setup: (fake) => {
        let finish: (() => void) | null = null;
        fake.handle("query_run", (_args, call) => {
          call.emit({ event: "statementStarted", data: { index: 0, total: 1, sql: "SELECT sleep(60)" } });
          return new Promise((resolve) => {
            finish = () => resolve({ statements: 1, completed: 0, failed: false, abandoned: true, elapsedMs: 900 });
          });
        });
        fake.handle("query_abandon", () => {
          finish?.();
          return true;
        });
      },
    });
    await typeStatement(app, "SELECT sleep(60)");
    await app.page.keyboard.press("Control+Enter");
    await app.page.getByRole("button", { name: "Stop waiting" }).click();
    await app.page.getByText(/^You stopped waiting\./).waitFor();
    await expect(statusText(app).innerText()).resolves.toContain("Stopped waiting");
    const abandoned = await withFake(app.page, (fake) => fake.callsOf("query_abandon").length);
    expect(abandoned).toBe(1);
  });
});

describe("copying cells and long values", () => {
  // A run of one statement with two rows: a JSON cell and a plain one, and a 10 MB text and a 10 MB
  // JSON array (built in the page).
  const setup = (fake: FakeBackend) => {
    const tenMb = 10 * 1024 * 1024;
    const text = "lorem ipsum dolor sit amet\n".repeat(Math.ceil(tenMb / 27)).slice(0, tenMb);
    const items = '{"id":1,"name":"x"},';
    const array = `[${items.repeat(Math.floor((tenMb - 2) / items.length))}`.slice(0, -1);
    const json = `${array}${" ".repeat(tenMb - array.length - 1)}]`;
    fake.handle("query_run", (_args, call) => {
      call.emit({ event: "statementStarted", data: { index: 0, total: 1, sql: "SELECT doc" } });
      call.emit({ event: "columns", data: { index: 0, columns: ["name", "doc"] } });
      call.emit({ event: "rows", data: { index: 0, rows: [["small", '{"a":[1,2]}'], ["big text", text], ["big json", json]] } });
      call.emit({ event: "statementFinished", data: { index: 0, rowCount: 3, elapsedMs: 5 } });
      return { statements: 1, completed: 1, failed: false, abandoned: false, elapsedMs: 6 };
    });
  };
  const copied = (opened: OpenedApp) =>
    withFake(opened.page, (fake) => fake.callsOf("clipboard_write_text").map((c) => String(c.args.text)));

  test("Ctrl+C copies the selected cell's text as Copy value does", async () => {
    app = await openApp({ setup });
    const { page } = app;
    await typeStatement(app, "SELECT doc");
    await page.keyboard.press("Control+Enter");
    await page.getByRole("gridcell", { name: "small", exact: true }).click();
    await page.keyboard.press("Control+c");
    await page.getByRole("gridcell", { name: '{"a":[1,2]}', exact: true }).click();
    await page.keyboard.press("Control+c");
    await page.waitForFunction(() => window.__vorlaneFake!.callsOf("clipboard_write_text").length === 2);
    expect(await copied(app)).toEqual(["small", '{\n  "a": [\n    1,\n    2\n  ]\n}']);
    expect(app.errors).toEqual([]);
  });

  test.each([
    ["big text", "Text", /^Showing the first 100,000 characters of 10,485,760\. Copy value copies all of it\.$/],
    ["big json", "Text", /^JSON this long is shown as it came\. Showing the first 100,000 characters of 10,485,760\./],
  ])("a 10 MB cell (%s) opens with a bounded amount of text, the page goes on answering, Copy value copies all", async (row, badge, note) => {
    app = await openApp({ setup });
    const { page } = app;
    await typeStatement(app, "SELECT doc");
    await page.keyboard.press("Control+Enter");
    const rowOf = page.getByRole("row").filter({ has: page.getByRole("gridcell", { name: row, exact: true }) });
    await rowOf.getByRole("gridcell").nth(1).dblclick();
    const viewer = page.locator("pre.selectable");
    await viewer.waitFor();
    expect(await page.getByRole("note").innerText()).toMatch(note);
    expect(await viewer.evaluate((el) => el.textContent!.length)).toBe(100_000);
    expect(await page.evaluate(() => document.body.textContent!.length)).toBeLessThan(200_000);
    await expect(page.getByText(badge, { exact: true }).first().isVisible()).resolves.toBe(true);
    // The page still answers: another cell opens in the viewer, and the copy holds the whole value.
    await page.getByRole("button", { name: "Copy value" }).click();
    await page.waitForFunction(() => window.__vorlaneFake!.callsOf("clipboard_write_text").length === 1);
    expect((await copied(app))[0].length).toBe(10 * 1024 * 1024);
    await page.getByRole("gridcell", { name: "small", exact: true }).click();
    await expect(viewer.innerText()).resolves.toBe("small");
    await app.screenshot(`results-long-cell-${row.replace(" ", "-")}`);
    expect(app.errors).toEqual([]);
  }, 120_000);
});

describe("editor tabs", () => {
  test("text typed just before the page goes away is there after it comes back", async () => {
    app = await openApp();
    const { page } = app;
    await typeStatement(app, "SELECT 'kept';");
    await page.getByRole("button", { name: "New tab" }).click();
    await page.locator('[role="tabpanel"]:not([hidden]) .cm-content').click();
    await page.keyboard.insertText("SHOW PROVIDERS;");
    await page.reload();
    await page.getByRole("button", { name: "Explorer" }).first().click();
    const tabs = page.getByRole("tablist", { name: "Editor tabs" }).getByRole("tab");
    await expect(tabs.allInnerTexts()).resolves.toEqual(["Query 1", "Query 2"]);
    await expect(page.locator('[role="tabpanel"]:not([hidden]) .cm-content').innerText()).resolves.toBe("SHOW PROVIDERS;");
    await tabs.first().click();
    await expect(page.locator('[role="tabpanel"]:not([hidden]) .cm-content').innerText()).resolves.toBe("SELECT 'kept';");
  });
});

describe("statement history", () => {
  test("a past statement opens in a new tab, and runs again from there", async () => {
    app = await openApp({
      setup: (fake) => {
        const now = Date.now();
        const entry = (sql: string, agoSeconds: number, outcome: string) => ({
          timestampMs: now - agoSeconds * 1000,
          sql,
          outcome,
          rows: null,
          elapsedMs: 5,
          error: null,
        });
        fake.reply("activity_list", {
          operator: [entry("SHOW PROVIDERS", 7200, "ok"), entry("SELECT * FROM broken", 90, "error"), entry("SHOW PROVIDERS", 20, "ok")],
          agent: [],
        });
      },
    });
    const { page } = app;
    await page.getByRole("button", { name: "Explorer" }).first().click();
    await page.getByRole("button", { name: "Statement history" }).click();
    await page.getByRole("dialog", { name: "Statement history" }).getByText("2 min ago").waitFor();
    await app.screenshot("statement-history");
    await page.getByRole("dialog", { name: "Statement history" }).getByText("SELECT * FROM broken", { exact: true }).click();
    const tabs = page.getByRole("tablist", { name: "Editor tabs" }).getByRole("tab");
    await expect(tabs.allInnerTexts()).resolves.toEqual(["Query 1", "SELECT * FROM broken"]);
    const opened = await page.locator('[role="tabpanel"]:not([hidden]) .cm-line').allInnerTexts();
    expect(opened.map((line) => line.trim())).toEqual(["SELECT * FROM broken;", ""]);
    await page.getByRole("button", { name: "Statement history" }).click();
    await page.getByRole("button", { name: "Run again in a new tab" }).first().click();
    await expect(tabs.count()).resolves.toBe(3);
    const runs = await withFake(page, (fake) => fake.callsOf("query_run").map((c) => c.args.sql));
    expect(runs).toEqual(["SHOW PROVIDERS"]);
    expect(app.errors).toEqual([]);
  });
});

describe("a million rows", () => {
  // VORLANE_GRID_ROWS shortens the run while working on the grid.
  const TOTAL = Number(process.env.VORLANE_GRID_ROWS ?? 1_000_000);
  const BATCH = 500;

  test("stream in batches of 500: first rows show early, the last row is reachable", async () => {
    app = await openApp({
      setupArg: { total: TOTAL, batch: BATCH, early: 10 },
      setup: (fake, _data, arg) => {
        const { total, batch, early } = arg as { total: number; batch: number; early: number };
        // Each channel message arrives as its own task, as from the real shell.
        const channel = new MessageChannel();
        const queue: (() => void)[] = [];
        channel.port1.onmessage = () => queue.shift()?.();
        const nextTask = () => new Promise<void>((resolve) => (queue.push(resolve), channel.port2.postMessage(0)));
        let release!: () => void;
        const released = new Promise<void>((resolve) => (release = resolve));
        const stream = { release, firstBatchAt: 0, releasedAt: 0, lastBatchAt: 0 };
        window.__stream = stream;
        fake.handle("query_run", async (_args, call) => {
          call.emit({ event: "statementStarted", data: { index: 0, total: 1, sql: "SELECT * FROM big" } });
          call.emit({ event: "columns", data: { index: 0, columns: ["id", "name", "amount", "payload"] } });
          for (let b = 0; b * batch < total; b++) {
            if (b === early) {
              await released;
              stream.releasedAt = performance.now();
            }
            await nextTask();
            if (b === 0) stream.firstBatchAt = performance.now();
            const rows: (string | null)[][] = [];
            for (let i = b * batch; i < Math.min(total, (b + 1) * batch); i++) {
              rows.push([String(i + 1), `item ${i + 1}`, (i * 1.25).toFixed(2), i % 7 === 0 ? null : `{"n":${i}}`]);
            }
            call.emit({ event: "rows", data: { index: 0, rows } });
          }
          stream.lastBatchAt = performance.now();
          call.emit({ event: "statementFinished", data: { index: 0, rowCount: total, elapsedMs: 1234 } });
          return { statements: 1, completed: 1, failed: false, abandoned: false, elapsedMs: 1240 };
        });
      },
    });
    const { page } = app;
    await typeStatement(app, "SELECT * FROM big");
    await page.keyboard.press("Control+Enter");

    // While most batches are still to come, the first rows are on screen and the run is going.
    await page.getByRole("gridcell", { name: "item 1", exact: true }).waitFor();
    await expect(page.getByRole("button", { name: "Stop waiting" }).isVisible()).resolves.toBe(true);
    await page.waitForFunction(
      (count) => document.querySelector('[role="grid"]')?.getAttribute("aria-rowcount") === String(count),
      10 * BATCH + 1,
    );
    await app.screenshot("results-streaming");

    await page.evaluate(() => window.__stream!.release());
    await page.waitForFunction(
      (text) => [...document.querySelectorAll('[role="toolbar"]')].some((bar) => bar.textContent?.includes(text)),
      `${TOTAL.toLocaleString("en")} rows`,
      { timeout: 120_000, polling: 50 },
    );
    const doneAt = await page.evaluate(() => performance.now());
    const stream = await page.evaluate(() => ({ ...window.__stream!, release: undefined }));

    // Only what is on screen is in the page, and the grid scrolls to the very last row.
    const grid = page.getByRole("grid");
    expect(await grid.locator('[role="row"][aria-rowindex]').count()).toBeLessThan(120);
    await grid.evaluate((element) => (element.scrollTop = element.scrollHeight));
    const last = grid.locator(`[role="row"][aria-rowindex="${TOTAL}"]`);
    await last.waitFor();
    await expect(last.getByRole("gridcell").first().innerText()).resolves.toBe(String(TOTAL));
    expect(await grid.locator('[role="row"][aria-rowindex]').count()).toBeLessThan(120);
    await app.screenshot("results-last-row");

    const cdp = await app.context.newCDPSession(page);
    await cdp.send("HeapProfiler.collectGarbage");
    await cdp.send("Performance.enable");
    const { metrics } = await cdp.send("Performance.getMetrics");
    const metric = (name: string) => metrics.find((m) => m.name === name)?.value ?? NaN;
    const mib = (bytes: number) => (bytes / 1048576).toFixed(1);
    const appendMs = stream.lastBatchAt - stream.releasedAt;
    console.log(
      [
        `grid benchmark: ${TOTAL.toLocaleString("en")} rows in ${TOTAL / BATCH} batches of ${BATCH}`,
        `  appending the ${TOTAL / BATCH - 10} batches after the pause: ${(appendMs / 1000).toFixed(2)} s ` +
          `(${((TOTAL - 10 * BATCH) / (appendMs / 1000)).toFixed(0)} rows/s); until the count showed: ${((doneAt - stream.releasedAt) / 1000).toFixed(2)} s`,
        `  JS heap used after GC: ${mib(metric("JSHeapUsedSize"))} MiB of ${mib(metric("JSHeapTotalSize"))} MiB; DOM nodes: ${metric("Nodes")}`,
      ].join("\n"),
    );
    expect(app.errors).toEqual([]);
  }, 240_000);
});
