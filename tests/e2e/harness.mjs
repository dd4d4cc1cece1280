// What the real-window test programs share: named checks with their results, waiting for a
// condition, WebKitWebDriver and a window session on the program, and the start without a display.
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { installRecorder } from "./page_probe.mjs";
import { WebDriver } from "./webdriver.mjs";

// Runs each check, prints "ok" or "FAIL" with its name, and keeps [name, error] in `results`.
export function checkRunner() {
  const results = [];
  async function check(name, body) {
    try {
      await body();
      results.push([name, null]);
      console.log(`ok   ${name}`);
    } catch (error) {
      results.push([name, error]);
      console.log(`FAIL ${name}\n     ${error.message}`);
    }
  }
  return { results, check };
}

export function expect(condition, message) {
  if (!condition) throw new Error(message);
}

export async function waitFor(what, timeoutMs, probe) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

function freePort() {
  return new Promise((done) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

// A folder of its own for one run of the program under `build`, and the environment that puts its
// per-user folders there and has it start the engine double; `extra` is added to it.
export function runEnvironment(build, prefix, extra = {}) {
  const root = mkdtempSync(join(tmpdir(), prefix));
  const env = {
    ...process.env,
    HOME: join(root, "home"),
    XDG_CONFIG_HOME: join(root, "config"),
    XDG_DATA_HOME: join(root, "data"),
    XDG_CACHE_HOME: join(root, "cache"),
    VORLANE_BIN: join(build, "bin", "vorlane-engine-double"),
    NO_AT_BRIDGE: "1",
    ...extra,
  };
  mkdirSync(env.HOME);
  return { root, env };
}

// WebKitWebDriver on a free port, started with `env` (which the program it starts inherits).
export async function startDriver(env) {
  const port = await freePort();
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: "ignore" });
  return { driver: new WebDriver(`http://127.0.0.1:${port}`), driverProcess };
}

// Starts the program under automation in a new session and installs the message recorder in its
// page. The session stays open (driver.deleteSession ends it) even when a later step fails.
export async function openWindow(driver, workbench) {
  await driver.waitUntilReady(10000);
  await driver.newSession({
    alwaysMatch: { "webkitgtk:browserOptions": { binary: workbench, args: ["--automation"] } },
  });
  await driver.setScriptTimeout(30000);
  await waitFor("the page's transport", 20000, () => driver.execute(installRecorder));
}

// Started without a display, the program reports the missing runtime in two lines and exits with 1.
export function expectMissingRuntimeReport(workbench, env) {
  const { DISPLAY, WAYLAND_DISPLAY, ...headless } = env;
  const run = spawnSync(workbench, [], { env: headless, encoding: "utf8", timeout: 20000 });
  expect(run.status === 1, `exit code ${run.status}`);
  const lines = run.stderr.trim().split("\n").slice(-2);
  expect(lines[0] === "Vorlane Workbench requires the WebKitGTK 4.1 runtime and a graphical display", `stderr: ${run.stderr}`);
  expect(/^See \S+ for installation instructions\.$/.test(lines[1]), `stderr: ${run.stderr}`);
}
