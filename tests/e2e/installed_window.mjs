// The installed workbench: without a display it reports the missing runtime; under Xvfb it finds
// the engine placed in its libexec folder, the status bar says "Engine running", and its window's
// class is the desktop entry's name. Run under xvfb-run inside a session bus; prints
// "N passed, N failed".
//   node tests/e2e/installed_window.mjs <installed executable> <engine in its libexec folder>
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { invoke } from "./page_probe.mjs";
import { checkRunner, expect, expectMissingRuntimeReport, openWindow, startDriver, waitFor } from "./harness.mjs";
import { StartedWorkbenches } from "./process_tree.mjs";

const kAppId = "io.vorlane.workbench";
const workbench = resolve(process.argv[2]);
const engine = resolve(process.argv[3]);
const root = mkdtempSync(join(tmpdir(), "vorlane-installed-"));
const { VORLANE_BIN, ...inherited } = process.env;
// No VORLANE_BIN: the engine must be found beside the installed program, and nothing notes an
// ignored variable.
const env = {
  ...inherited,
  HOME: join(root, "home"),
  XDG_CONFIG_HOME: join(root, "config"),
  XDG_DATA_HOME: join(root, "data"),
  XDG_CACHE_HOME: join(root, "cache"),
  NO_AT_BRIDGE: "1",
};
mkdirSync(env.HOME);

const { results, check } = checkRunner();

// The ids of the processes the program started in this run: its engine and its web processes
// (their environment carries this run's data folder), less this one and the driver, and the
// program itself, whose environment is closed to other processes (it is not dumpable), followed
// from the driver that started it.
let workbenches = null;
function running(driverPid) {
  const marker = `XDG_DATA_HOME=${env.XDG_DATA_HOME}`;
  const found = new Set(workbenches?.running() ?? []);
  for (const entry of readdirSync("/proc")) {
    const pid = Number(entry);
    if (!/^\d+$/.test(entry) || pid === process.pid || pid === driverPid) continue;
    try {
      if (readFileSync(`/proc/${entry}/environ`, "latin1").split("\0").includes(marker)) found.add(pid);
    } catch {
      // gone, or not ours to read
    }
  }
  return [...found];
}

await check("without a display the installed program reports the missing runtime and exits with 1", () =>
  expectMissingRuntimeReport(workbench, env));

const { driver, driverProcess } = await startDriver(env);
workbenches = new StartedWorkbenches(driverProcess.pid);
try {
  await openWindow(driver, workbench);

  await check("the installed program runs the engine in its libexec folder", async () => {
    const status = await waitFor("a running engine", 30000, async () => {
      const { reply } = await driver.executeAsync(invoke, ["engine_status", {}]);
      return reply.ok && ["running", "failed"].includes(reply.value.state) ? reply.value : null;
    });
    expect(status.state === "running", `status ${JSON.stringify(status)}`);
    expect(status.location === engine, `location ${status.location}`);
    expect(status.locationSource === "installed with the app", `source ${status.locationSource}`);
    await waitFor("the status bar to say the engine runs", 20000, () =>
      driver.execute("return document.querySelector('footer [role=\"status\"]')?.textContent === 'Engine running'"));
  });

  await check("the window's class is the desktop entry's name", () => {
    const xprop = spawnSync("xprop", ["-name", "Vorlane Workbench", "WM_CLASS"], { env, encoding: "utf8", timeout: 10000 });
    expect(xprop.status === 0, `xprop: ${xprop.stderr}`);
    expect(xprop.stdout.trim() === `WM_CLASS(STRING) = "${kAppId}", "${kAppId}"`, `xprop: ${xprop.stdout}`);
  });

  await check("closing the window ends the program and its engine", async () => {
    await driver.execute(
      "setTimeout(() => window.webkit.messageHandlers.vorlane.postMessage(JSON.stringify({ kind: 'closeWindow' })), 0); return true;");
    await waitFor("the program and its engine to end", 20000, () => running(driverProcess.pid).length === 0);
  });
} catch (error) {
  results.push(["the window session", error]);
  console.log(`FAIL the window session\n     ${error.stack}`);
} finally {
  await driver.deleteSession().catch(() => {});
  driverProcess.kill();
  // A program a failed check left open must not hold the engine the suite removes next.
  for (const pid of running(driverProcess.pid)) process.kill(pid, "SIGKILL");
}

try {
  rmSync(root, { recursive: true, force: true });
} catch (error) {
  // A process killed above may still be writing there.
  console.log(`could not remove ${root}: ${error.message}`);
}
const failed = results.filter(([, error]) => error).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
