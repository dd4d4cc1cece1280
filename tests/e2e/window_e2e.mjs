// End-to-end checks of the real window: the built vorlane-workbench under Xvfb with the engine
// double, driven through WebKitWebDriver. Run under xvfb-run; prints "N passed, N failed".
//   node tests/e2e/window_e2e.mjs <build dir>
import { readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";

import { collected, invoke, installRecorder, policyViolation, post } from "./page_probe.mjs";
import { checkRunner, expect, expectMissingRuntimeReport, openWindow, runEnvironment, startDriver, waitFor } from "./harness.mjs";
import { processProgram, StartedWorkbenches } from "./process_tree.mjs";
import { explorerWindowChecks } from "./explorer_window.mjs";
import { catalogueWindowChecks, seedCatalogueCaches } from "./catalogue_window.mjs";
import { libraryWindowChecks } from "./library_window.mjs";
import { chatWindowChecks } from "./chat_window.mjs";
import { closingWindowChecks, typeIntoVisibleEditor } from "./closing_window.mjs";
import { gridScaleScenarioStatements, gridScaleWindowChecks } from "./grid_scale_window.mjs";
import { editorWindowChecks, editorScenarioStatements } from "../../ui/e2e/window/editorWindow.mjs";
import { workspaceScenarioStatements, workspaceWindowChecks } from "./workspace_window.mjs";
import { hostileWindowChecks } from "./hostile_window.mjs";

const build = resolve(process.argv[2] ?? "build");
const workbench = join(build, "bin", "vorlane-workbench");
const engineDouble = join(build, "bin", "vorlane-engine-double");
const { root, env } = runEnvironment(build, "vorlane-e2e-");
env.VORLANE_DOUBLE_SCENARIO = join(root, "scenario.json");
// Provider icons and the query library come from caches seeded here: there is no network.
seedCatalogueCaches(env.XDG_CACHE_HOME);
// A statement that takes long enough to be abandoned, and the editor checks' own statements.
writeFileSync(env.VORLANE_DOUBLE_SCENARIO, JSON.stringify({
  statements: [
    { sql: "SELECT slow", steps: [{ sleep_ms: 20000 }, { columns: ["a"] }, { row: ["1"] }] },
    ...editorScenarioStatements,
    ...workspaceScenarioStatements,
    ...gridScaleScenarioStatements,
  ],
}));

// Typed just before the first window closes; the next start must still have it.
const kClosingMarker = "SELECT 'typed just before closing'";

const { results, check } = checkRunner();

// The workbench, its engines and its web processes started for this run: the engines and web
// processes carry this run's data folder in their environment; the workbench, whose environment
// is closed to other processes (it is not dumpable), is followed from the driver that started it.
const kWatched = /vorlane-workbench|vorlane-engine-double|WebKitWebProcess|WebKitNetworkProcess/;
let workbenches = null;
function ownProcesses(pattern = kWatched, ids = false) {
  const marker = `XDG_DATA_HOME=${env.XDG_DATA_HOME}`;
  const found = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      const environ = readFileSync(`/proc/${entry}/environ`, "latin1").split("\0");
      if (!environ.includes(marker)) continue;
      const program = readFileSync(`/proc/${entry}/cmdline`, "latin1").split("\0")[0];
      if (pattern.test(program)) found.set(Number(entry), program);
    } catch {
      // gone, or not ours to read
    }
  }
  for (const pid of workbenches?.running() ?? []) {
    const program = processProgram(pid);
    if (program !== null && pattern.test(program)) found.set(pid, program);
  }
  return ids ? [...found.keys()] : [...found.values()];
}

function signalWorkbench(signal) {
  for (const pid of ownProcesses(/vorlane-workbench$/, true)) process.kill(pid, signal);
}

await check("without a display the program reports the missing runtime and exits with 1", () =>
  expectMissingRuntimeReport(workbench, env));

const { driver, driverProcess } = await startDriver(env);
workbenches = new StartedWorkbenches(driverProcess.pid);
try {
  await openWindow(driver, workbench);

  await check("the page loads under its content policy", async () => {
    const root = await waitFor("the interface", 20000, () =>
      driver.execute("return document.getElementById('root')?.childElementCount ?? 0")).catch(() => 0);
    expect(root > 0, "the interface did not render");
    const origin = await driver.execute("return location.origin");
    expect(origin === "vorlane://app", `origin ${origin}`);
    const violation = await driver.executeAsync(policyViolation);
    expect(violation.startsWith("img-src"), `policy check: ${violation}`);
  });

  await check("engine-status reaches running", async () => {
    const status = await waitFor("a running engine", 30000, async () => {
      const { reply } = await driver.executeAsync(invoke, ["engine_status", {}]);
      return reply.ok && reply.value.state === "running" ? reply.value : null;
    });
    expect(status.location === engineDouble, `location ${status.location}`);
    // What the person sees: the status bar's own words, not only the event.
    await waitFor("the status bar to say the engine runs", 20000, () =>
      driver.execute("return document.querySelector('footer [role=\"status\"]')?.textContent === 'Engine running'"));
    const events = await driver.execute(
      "return window.__e2e.messages.filter((m) => m.kind === 'event' && m.event === 'engine-status').length");
    // The page may have subscribed after the change; a restart shows the broadcast itself.
    const { reply } = await driver.executeAsync(invoke, ["engine_restart", {}]);
    expect(reply.ok && reply.value.state === "running", `restart: ${JSON.stringify(reply)}`);
    const states = await driver.execute(
      "return window.__e2e.messages.filter((m) => m.kind === 'event' && m.event === 'engine-status').map((m) => m.payload.state)");
    expect(states.length > events && states.at(-1) === "running", `broadcast states ${states}`);
  });

  await check("query_run streams its events and then returns its summary", async () => {
    const { reply, channel, order } = await driver.executeAsync(invoke, [
      "query_run",
      { runId: "e2e-run", sql: "SELECT 1 AS one; SELECT 'x' AS two", onEvent: "$channel" },
    ]);
    expect(reply.ok, `reply ${JSON.stringify(reply)}`);
    expect(reply.value.statements === 2 && reply.value.completed === 2 && !reply.value.failed,
      `summary ${JSON.stringify(reply.value)}`);
    expect(order.at(-1) === "reply", `order ${order}`);
    const names = channel.map((m) => m.event);
    expect(names[0] === "statementStarted" && names.includes("columns") && names.includes("rows"),
      `events ${names}`);
    expect(names.filter((n) => n === "statementFinished").length === 2, `events ${names}`);
    const rows = channel.filter((m) => m.event === "rows").map((m) => m.data.rows);
    expect(JSON.stringify(rows) === JSON.stringify([[["1"]], [["x"]]]), `rows ${JSON.stringify(rows)}`);
  });

  await check("explorer_providers returns providers", async () => {
    const { reply } = await driver.executeAsync(invoke, ["explorer_providers", {}]);
    expect(reply.ok && Array.isArray(reply.value) && reply.value.length > 0, `reply ${JSON.stringify(reply)}`);
    expect(reply.value.every((p) => typeof p.name === "string" && typeof p.version === "string"),
      `records ${JSON.stringify(reply.value)}`);
    expect(!reply.value.some((p) => p.name === "vorlane_preview"), "vorlane_preview is listed");
  });

  await check("an abandoned run ends at once and its open statement is recorded as abandoned", async () => {
    const { id, channel } = await driver.execute(post, [
      "query_run", { runId: "e2e-slow", sql: "SELECT 1; SELECT slow; SELECT 3", onEvent: "$channel" }]);
    await waitFor("the slow statement to start", 10000, async () => {
      const seen = await driver.execute(collected, [id, channel]);
      return seen.channel.some((m) => m.event === "statementStarted" && m.data.index === 1);
    });
    const { reply: abandon } = await driver.executeAsync(invoke, ["query_abandon", { runId: "e2e-slow" }]);
    expect(abandon.ok && abandon.value === true, `abandon ${JSON.stringify(abandon)}`);
    const done = await waitFor("the run's reply", 10000, async () => (await driver.execute(collected, [id, channel])).reply);
    expect(done.ok && done.value.abandoned === true && done.value.completed === 1, `reply ${JSON.stringify(done)}`);
    const history = readFileSync(join(env.XDG_DATA_HOME, "io.vorlane.workbench", "history.jsonl"), "utf8")
      .trim().split("\n").map((l) => JSON.parse(l)).filter((e) => e.sql !== "SELECT 1 AS one" && e.sql !== "SELECT 'x' AS two");
    const outcomes = history.map((e) => `${e.sql}:${e.outcome}`);
    expect(JSON.stringify(outcomes) === JSON.stringify(["SELECT 1:ok", "SELECT slow:abandoned"]), `history ${outcomes}`);
    const { reply: again } = await driver.executeAsync(invoke, ["query_abandon", { runId: "e2e-slow" }]);
    expect(again.ok && again.value === false, `second abandon ${JSON.stringify(again)}`);
  });

  await check("query_run carries text beyond ASCII to the page unchanged", async () => {
    const text = "Grüße, Привет, 東京 😀";
    const { reply, channel } = await driver.executeAsync(invoke, [
      "query_run", { runId: "e2e-beyond-ascii", sql: `SELECT '${text}' AS t`, onEvent: "$channel" }]);
    expect(reply.ok && reply.value.completed === 1, `reply ${JSON.stringify(reply)}`);
    const started = channel.find((m) => m.event === "statementStarted");
    expect(started?.data.sql === `SELECT '${text}' AS t`, `started ${JSON.stringify(started)}`);
    const rows = channel.filter((m) => m.event === "rows").map((m) => m.data.rows);
    expect(JSON.stringify(rows) === JSON.stringify([[[text]]]), `rows ${JSON.stringify(rows)}`);
  });

  await check("an unknown command is rejected by name", async () => {
    const { reply } = await driver.executeAsync(invoke, ["no_such_command", {}]);
    expect(!reply.ok && reply.error === "Command no_such_command not found", JSON.stringify(reply));
  });

  await explorerWindowChecks({ driver, check, expect, waitFor });
  await catalogueWindowChecks({ driver, check, expect, waitFor });
  await libraryWindowChecks({ driver, check, expect, waitFor });
  await chatWindowChecks({
    driver, check, expect, waitFor, modelApiBinary: join(build, "bin", "vorlane-model-api-double"), scratch: root,
  });
  await editorWindowChecks({ driver, check, expect, waitFor });
  await workspaceWindowChecks({ driver, check, expect, waitFor });
  await hostileWindowChecks({ driver, check, expect, waitFor, env });
  await gridScaleWindowChecks({ driver, check, expect, waitFor });

  await check("a page reloaded during a large run holds it no longer and gets none of its messages", async () => {
    const historyFile = join(env.XDG_DATA_HOME, "io.vorlane.workbench", "history.jsonl");
    const finished = () => readFileSync(historyFile, "utf8").trim().split("\n").map((l) => JSON.parse(l))
      .filter((e) => e.sql === "SELECT a_million_rows" && e.outcome === "ok" && e.rows === 1000000).length;
    const before = finished();
    const { id, channel } = await driver.execute(post, [
      "query_run", { runId: "e2e-reload", sql: "SELECT a_million_rows", onEvent: "$channel" }]);
    await waitFor("the run to start", 10000, async () =>
      (await driver.execute(collected, [id, channel])).channel.some((m) => m.event === "statementStarted"));
    await driver.execute("setTimeout(() => location.reload(), 0); return true;");
    await waitFor("the reloaded page's transport", 20000, async () => {
      const fresh = await driver.execute("return !window.__e2e");
      return fresh && driver.execute(installRecorder);
    });
    // The run goes on to its end although nobody takes its messages.
    await waitFor("the run to finish", 60000, () => finished() > before);
    // A call of the new page with the old call's id and channel gets its own answer only.
    await driver.execute(`window.__e2e.nextId = ${id - 1}; return true;`);
    const { reply, channel: got } = await driver.executeAsync(invoke, [
      "query_run", { runId: "e2e-after-reload", sql: "SELECT 'fresh' AS f", onEvent: "$channel" }]);
    expect(reply.ok && reply.value.completed === 1, `reply ${JSON.stringify(reply)}`);
    const rows = got.filter((m) => m.event === "rows").map((m) => m.data.rows);
    expect(JSON.stringify(rows) === JSON.stringify([[["fresh"]]]), `rows ${JSON.stringify(rows).slice(0, 200)}`);
  });

  await check("closing the window stops the engine and ends the program", async () => {
    await typeIntoVisibleEditor(driver, kClosingMarker);
    // Posted after the script has returned: the window goes away with the page.
    await driver.execute(
      "setTimeout(() => window.webkit.messageHandlers.vorlane.postMessage(JSON.stringify({ kind: 'closeWindow' })), 0); return true;");
    await waitFor("the program to end", 20000, () => ownProcesses().length === 0);
  });
} catch (error) {
  results.push(["the window session", error]);
  console.log(`FAIL the window session\n     ${error.stack}`);
} finally {
  await driver.deleteSession().catch(() => {});
}

await closingWindowChecks({
  driver, workbench, check, expect, waitFor, ownProcesses, signalWorkbench, marker: kClosingMarker,
});
driverProcess.kill();

await check("the log of the run starts with app_started and webview_runtime", () => {
  const folder = join(env.XDG_DATA_HOME, "io.vorlane.workbench", "logs");
  const files = readdirSync(folder).filter((f) => f.endsWith(".log")).sort();
  expect(files.length >= 1, "no log file");
  const lines = readFileSync(join(folder, files.at(-1)), "utf8").trim().split("\n").map((l) => JSON.parse(l));
  expect(lines[0].event === "app_started", `first ${lines[0].event}`);
  expect(lines[1].event === "webview_runtime" && lines[1].source === "system", `second ${JSON.stringify(lines[1])}`);
  expect(lines.some((l) => l.event === "engine_running"), "no engine_running record");
});

await check("no process of the run is left", () => {
  const left = ownProcesses();
  expect(left.length === 0, `still running: ${left}`);
});

try {
  rmSync(root, { recursive: true, force: true });
} catch (error) {
  // A process left behind (already reported above) may still be writing there.
  console.log(`could not remove ${root}: ${error.message}`);
}
const failed = results.filter(([, error]) => error).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
