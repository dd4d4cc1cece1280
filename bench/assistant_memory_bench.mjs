// The workbench's memory after the assistant's floods: the built vorlane-workbench in the real
// window under Xvfb, its engine the engine double, its model the model API double, driven through
// WebKitWebDriver as a person chats. For each flood, a workbench of its own: its resident size
// (VmRSS) idle once the page has loaded, the engine runs and a model backend is saved; then, after
// each of four rounds of (the flood → a turn → New Chat), its size against that baseline (and, for
// information, its size before New Chat, while the conversation and its tool session are held).
// Floods: the engine listing 100,002 tools, and a model reply of 10,000 tool calls. Only the
// workbench process is measured (followed by the PID its driver started). Targets are printed, not
// asserted.
// Run by scripts/bench:
//   dbus-run-session -- xvfb-run -a node bench/assistant_memory_bench.mjs <build dir>
// MEMORY_BENCH_FLOODS=tools or =calls runs one of them.
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";

import { chat } from "../tests/e2e/chat_window.mjs";
import { openWindow, runEnvironment, startDriver, waitFor } from "../tests/e2e/harness.mjs";
import { startModelApi } from "../tests/e2e/model_api_process.mjs";
import { invoke } from "../tests/e2e/page_probe.mjs";
import { childPids } from "../tests/e2e/process_tree.mjs";

const build = resolve(process.argv[2] ?? "build");
const workbench = join(build, "bin", "vorlane-workbench");
const modelApiBinary = join(build, "bin", "vorlane-model-api-double");
const ROUNDS = 4;
const ENGINE_TOOLS = 11; // the engine double's own tools
const LISTED_TOOLS = 100_002;
const CALLS = 10_000;
const TARGET_MIB = 20;
const MiB = 1024 * 1024;

const { root, env } = runEnvironment(build, "vorlane-memory-bench-");
env.VORLANE_DOUBLE_SCENARIO = join(root, "scenario.json");

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const mib = (bytes) => (bytes / MiB).toFixed(1);
const signed = (bytes) => `${bytes >= 0 ? "+" : ""}${mib(bytes)}`;

// Resident bytes of a process, in all and of anonymous memory (VmRSS, RssAnon).
function resident(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(status)?.[1] ?? NaN) * 1024;
  return { rss: field("VmRSS"), anon: field("RssAnon") };
}

// The engine's MCP-server processes the workbench runs (one per open tool session).
function mcpEngines(wb) {
  return childPids(wb, /vorlane-engine-double$/).filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, "latin1").split("\0")[1] === "mcp";
    } catch {
      return false;
    }
  });
}

// The median of five readings a quarter of a second apart, after two seconds for the allocator
// and the page to settle.
async function steadySize(wb) {
  await sleep(2000);
  const readings = [];
  for (let i = 0; i < 5; i++) {
    readings.push(resident(wb));
    await sleep(250);
  }
  readings.sort((a, b) => a.rss - b.rss);
  return readings[2];
}

// The steady size once the workbench has closed its tool session.
async function settledSize(wb) {
  await waitFor("the engine's tool session to close", 30000, () => mcpEngines(wb).length === 0);
  return steadySize(wb);
}

// What each flood scripts: the engine double's scenario and the model's replies for all rounds.
const floods = {
  tools: {
    title: `a tools/list of ${LISTED_TOOLS.toLocaleString("en")} tools`,
    scenario: { mcp: { extra_tools: LISTED_TOOLS - ENGINE_TOOLS } },
    replies: Array.from({ length: ROUNDS }, (_, round) => ({ text: `Answer ${round + 1}, with every tool offered.` })),
  },
  calls: {
    title: `${CALLS.toLocaleString("en")} tool calls in one reply`,
    scenario: {},
    replies: Array.from({ length: ROUNDS }, (_, round) => [
      { toolCalls: Array.from({ length: CALLS }, () => ({ name: "run_select_query", arguments: { sql: "SELECT 1 AS one" } })) },
      { text: `Answer ${round + 1}, after every call.` },
    ]).flat(),
  },
};

// The workbench in the real window with its engine running; the session and its PID.
async function startWorkbench() {
  const { driver, driverProcess } = await startDriver(env);
  const stop = async () => {
    await driver.deleteSession().catch(() => {});
    driverProcess.kill();
  };
  try {
    await openWindow(driver, workbench);
    await waitFor("the engine", 30000, async () => {
      const { reply } = await driver.executeAsync(invoke, ["engine_status", {}]);
      return reply.ok && reply.value.state === "running";
    });
    // Its environment is closed to a non-root user (it is not dumpable): found as the driver's child.
    const [wb] = childPids(driverProcess.pid, /vorlane-workbench$/);
    return { driver, stop, wb };
  } catch (error) {
    await stop();
    throw error;
  }
}

async function floodRounds(name) {
  const flood = floods[name];
  writeFileSync(env.VORLANE_DOUBLE_SCENARIO, JSON.stringify(flood.scenario));
  const api = await startModelApi(modelApiBinary, root, flood.replies);
  const session = await startWorkbench();
  try {
    const { driver, wb } = session;
    const c = chat(driver, waitFor);
    await c.ui.showView("New Chat");
    await c.configure({ kind: "openai_compatible", model: "double-memory", address: `${api.base}/v1`, key: "" });
    const baseline = await settledSize(wb);
    console.log(`memory bench: ${flood.title} → a turn → New Chat, ${ROUNDS} rounds (workbench VmRSS, target within ${TARGET_MIB} MiB of idle, not growing)`);
    console.log(`  idle                     ${mib(baseline.rss)} MiB (anonymous ${mib(baseline.anon)} MiB)`);
    const sizes = [];
    for (let round = 1; round <= ROUNDS; round++) {
      const started = Date.now();
      await c.ask(`Round ${round}`);
      await waitFor("the turn to end", 600000, () => c.ui.exists('[data-view="chat"] button[aria-label="Send"]'));
      const answers = await c.answers();
      if (!answers.at(-1)?.startsWith(`Answer ${round},`)) throw new Error(`round ${round} ended with ${JSON.stringify(answers.slice(-1))}`);
      const seconds = (Date.now() - started) / 1000;
      // The conversation and its tool session are still held here: for information only.
      const held = await steadySize(wb);
      await c.newChat();
      const size = await settledSize(wb);
      sizes.push(size.rss);
      const over = size.rss - baseline.rss;
      console.log(`  after round ${round}            ${mib(size.rss)} MiB = idle ${signed(over)} MiB (anonymous ${mib(size.anon)} MiB;` +
        ` before New Chat ${mib(held.rss)} MiB; turn ${seconds.toFixed(1)} s)` +
        ` ${over <= TARGET_MIB * MiB ? "met" : "MISSED"}`);
    }
    const growth = sizes.at(-1) - sizes[0];
    console.log(`  round ${ROUNDS} against round 1     ${signed(growth)} MiB (target: not growing, within ${TARGET_MIB} MiB:` +
      ` ${Math.abs(growth) <= TARGET_MIB * MiB ? "met" : "MISSED"})`);
  } finally {
    await session.stop();
    await api.stop();
  }
}

let status = 0;
try {
  const chosen = process.env.MEMORY_BENCH_FLOODS;
  for (const name of Object.keys(floods)) {
    if (chosen && chosen !== name) continue;
    await floodRounds(name);
  }
} catch (error) {
  console.log(`memory bench failed: ${error.stack}`);
  status = 1;
} finally {
  try {
    rmSync(root, { recursive: true, force: true });
  } catch {
    // a process may still be writing there
  }
}
process.exit(status);
