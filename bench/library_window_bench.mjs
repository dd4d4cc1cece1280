// The query library view at scale in the real window: the built vorlane-workbench under Xvfb with
// the engine double and a cached index of 59,000 entries, driven through WebKitWebDriver. Prints
// the time from the click that shows the view to the first frame with its rows painted, and from
// a keystroke in its search to the frame with the filtered list painted, each the median of 5,
// measured in the page with performance.now() and requestAnimationFrame: a frame whose animation
// callback finds the rows (or the new count) on screen paints them in its rendering update, and a
// message posted from that callback runs once the update is done. Targets are printed, not
// asserted. Run by scripts/bench:
//   dbus-run-session -- xvfb-run -a node bench/library_window_bench.mjs <build dir>
import { mkdirSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";

import { openWindow, runEnvironment, startDriver, waitFor } from "../tests/e2e/harness.mjs";

const build = resolve(process.argv[2] ?? "build");
const workbench = join(build, "bin", "vorlane-workbench");
const ENTRIES = 59_000;
const ROUNDS = 5;

const { root, env } = runEnvironment(build, "vorlane-library-bench-");

// Entries in the index's array form (id, title, description, providers, services, tags), small
// enough for 59,000 of them to stay within the 4 MiB download cap; spread over providers, use
// cases and words so that searches and groups have work to do.
const providers = ["aws", "azure", "google", "github", "okta", "cloudflare", "datadog", "snowflake"];
const tags = ["security", "inventory", "analytics", "lifecycle", "reference", "misc"];
const words = ["idle", "public", "stale", "orphaned", "costly", "open", "expired", "unused"];
const entries = Array.from({ length: ENTRIES }, (_, i) => [
  `${providers[i % 8]}/q/${i}`, `${words[(i >> 3) % 8]} ${i}`, "", [providers[i % 8]], [], [tags[i % 6]],
]);
const index = JSON.stringify({ build_id: "bench", entries });
if (index.length > 4 * 1024 * 1024) throw new Error("the index is over the download cap");
const indexFile = join(env.XDG_CACHE_HOME, "io.vorlane.workbench", "query-library", "index.json");
mkdirSync(join(indexFile, ".."), { recursive: true });
writeFileSync(indexFile, index);
const aMinuteAgo = new Date(Date.now() - 60_000);
utimesSync(indexFile, aMinuteAgo, aMinuteAgo);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// In the page: notes the time once the rendering update of the current frame is done.
const afterThisFrame = `
  const afterThisFrame = (marks) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => { marks.done = performance.now(); };
    channel.port2.postMessage(0);
  };`;

// In the page: shows `view` by its sidebar button, noting the time just before the click, and the
// time the first frame with the view's rows on screen has been painted.
const clickAndWatch = `${afterThisFrame}
  const [view, rows] = arguments;
  const marks = (window.__benchMarks = { start: performance.now(), done: null });
  const onScreen = () => { const row = document.querySelector(rows); return row !== null && row.offsetParent !== null; };
  const check = () => {
    if (onScreen()) { afterThisFrame(marks); return; }
    requestAnimationFrame(check);
  };
  [...document.querySelectorAll('nav[aria-label="Main"] button')].find((b) => b.getAttribute("aria-label") === view).click();
  requestAnimationFrame(check);
  return true;`;

// In the page: notes the time of the next keydown in the search field, and the time the first
// frame whose count differs from `before` has been painted.
const watchKeystroke = `${afterThisFrame}
  const [before] = arguments;
  const marks = (window.__benchMarks = { start: null, done: null });
  const box = document.querySelector('[data-library] input[aria-label="Search the library"]');
  const status = document.querySelector('[data-library] [role="status"]');
  box.addEventListener("keydown", () => { marks.start = performance.now(); requestAnimationFrame(check); }, { once: true, capture: true });
  const check = () => {
    if (status.textContent !== before && document.querySelector('[data-library] [data-entry]')) {
      afterThisFrame(marks);
      return;
    }
    requestAnimationFrame(check);
  };
  return true;`;

async function marked(driver) {
  return waitFor("the measured frame", 120_000, async () => {
    const marks = await driver.execute("return window.__benchMarks");
    return marks.done !== null ? marks.done - marks.start : null;
  });
}

const countText = (driver) => driver.execute(`return document.querySelector('[data-library] [role="status"]')?.textContent ?? ""`);

const { driver, driverProcess } = await startDriver(env);
let status = 0;
try {
  await openWindow(driver, workbench);
  await driver.setScriptTimeout(120_000);
  const all = `${ENTRIES} of ${ENTRIES}`;
  await waitFor("the library index", 120_000, async () => /of 59000$/.test(await countText(driver)));
  // Every entry listed: the installed-providers box is unticked once.
  await driver.execute(`[...document.querySelectorAll('nav[aria-label="Main"] button')].find((b) => b.getAttribute("aria-label") === "Library").click(); return true;`);
  await waitFor("the library view", 20_000, () => driver.execute(`return document.querySelector('[data-view="library"]:not(.hidden)') !== null`));
  await driver.execute(`const box = [...document.querySelectorAll('[data-library] label')].find((l) => l.textContent.trim() === "Installed providers only").querySelector("input"); if (box.checked) box.click(); return true;`);
  await waitFor("every entry listed", 20_000, async () => (await countText(driver)) === all);

  console.log(`library window bench: ${ENTRIES.toLocaleString("en")} entries (${(index.length / 1024 / 1024).toFixed(1)} MiB index), ${ROUNDS} rounds each, WebKitGTK`);
  const opened = [];
  for (let round = 0; round < ROUNDS; round++) {
    await driver.execute(clickAndWatch, ["Explorer", '[data-view="explorer"] [role="tree"]']);
    await marked(driver);
    await sleep(300);
    await driver.execute(clickAndWatch, ["Library", '[data-view="library"] [data-entry]']);
    opened.push(await marked(driver));
    await sleep(300);
  }

  const typed = [];
  const search = await driver.execute(`return document.querySelector('[data-library] input[aria-label="Search the library"]')`);
  const searchId = Object.values(search)[0];
  for (let round = 0; round < ROUNDS; round++) {
    await driver.execute(watchKeystroke, [all]);
    await driver.request("POST", `/session/${driver.session}/element/${searchId}/value`, { text: "e" });
    typed.push(await marked(driver));
    const narrowed = await countText(driver);
    // Escape empties the field: the whole list again before the next round.
    await driver.request("POST", `/session/${driver.session}/element/${searchId}/value`, { text: "\uE00C" });
    await waitFor("the whole list again", 60_000, async () => (await countText(driver)) === all);
    if (round === 0) console.log(`  the keystroke "e" narrows ${all} to ${narrowed.split(" ")[0]}`);
    await sleep(300);
  }
  console.log(`  click -> first frame with rows      ${median(opened).toFixed(0)} ms (median; ${opened.map((ms) => ms.toFixed(0)).join(", ")}) (target <= 500)`);
  console.log(`  keystroke -> filtered frame         ${median(typed).toFixed(0)} ms (median; ${typed.map((ms) => ms.toFixed(0)).join(", ")}) (target <= 100)`);
} catch (error) {
  console.log(`library window bench failed: ${error.stack}`);
  status = 1;
} finally {
  await driver.deleteSession().catch(() => {});
  driverProcess.kill();
  try {
    rmSync(root, { recursive: true, force: true });
  } catch {
    // a process may still be writing there
  }
}
process.exit(status);
