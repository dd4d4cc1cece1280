// Statements beside downloads that stall, in the real window: the built vorlane-workbench under
// Xvfb with the engine double, its downloads sent through a proxy that accepts every connection
// and never answers. Prints the time from query_run to the statement's first event and to its
// reply, the median of 5: with no download running, and sent right after 16 library documents
// and the icons of 24 providers were asked for (new ones each round); how many downloads the
// proxy then held; and how long the held calls took to end once the proxy let go. Targets are
// printed, not asserted. Run by scripts/bench:
//   dbus-run-session -- xvfb-run -a node bench/download_stall_bench.mjs <build dir>
import { mkdirSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { join, resolve } from "node:path";

import { openWindow, runEnvironment, startDriver, waitFor } from "../tests/e2e/harness.mjs";
import { collected, invoke, post } from "../tests/e2e/page_probe.mjs";

const build = resolve(process.argv[2] ?? "build");
const workbench = join(build, "bin", "vorlane-workbench");
const ROUNDS = 5;
const DOCUMENTS = 16;
const PROVIDERS = 24;

// The proxy: every connection is kept open and nothing is ever sent back, until it lets go.
const held = new Set();
let accepted = 0;
let lettingGo = false;
const proxy = createServer((socket) => {
  accepted++;
  if (lettingGo) return socket.destroy();
  held.add(socket);
  socket.on("error", () => {});
  socket.on("close", () => held.delete(socket));
});
await new Promise((done) => proxy.listen(0, "127.0.0.1", done));
const proxyUrl = `http://127.0.0.1:${proxy.address().port}`;

const { root, env } = runEnvironment(build, "vorlane-stall-bench-", { https_proxy: proxyUrl, HTTPS_PROXY: proxyUrl });

// Fresh caches, so the page's own start downloads nothing: an index, and a catalogue of the 24
// benchmark providers whose icons are not cached (the explorer never asks for them).
const names = Array.from({ length: ROUNDS * PROVIDERS }, (_, i) => `stallbench${i}`);
const app = join(env.XDG_CACHE_HOME, "io.vorlane.workbench");
function seed(path, text) {
  mkdirSync(join(path, ".."), { recursive: true });
  writeFileSync(path, text);
  const aMinuteAgo = new Date(Date.now() - 60_000);
  utimesSync(path, aMinuteAgo, aMinuteAgo);
}
seed(join(app, "query-library", "index.json"), JSON.stringify({ build_id: "bench", entries: [{ id: "aws/ec2/list", title: "List" }] }));
seed(join(app, "provider-icons", "providers.json"), JSON.stringify([{
  providers: names.map((name) => ({ name, href: `https://${name}-provider.vorlane.io/`, icon: `/img/providers/${name}/logo.png` })),
}]));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(0)} ms`;

// In the page: posts each call of `downloads` without waiting, then runs `sql` and yields the
// times from the call to its first channel message and to its reply, and the posted calls.
const timedRun = `
  const [downloads, sql, done] = arguments;
  const post = function () { ${post} };
  const posted = downloads.map((call) => post(...call));
  const e2e = window.__e2e;
  const id = ++e2e.nextId;
  const channel = ++e2e.nextId;
  const start = performance.now();
  const seenBefore = e2e.messages.length;
  let first = null;
  window.webkit.messageHandlers.vorlane.postMessage(JSON.stringify({ kind: "invoke", id, command: "query_run",
    args: { runId: "bench-" + id, sql, onEvent: { __channel: channel } } }));
  const poll = () => {
    const seen = e2e.messages.slice(seenBefore);
    if (first === null && seen.some((m) => m.kind === "channel" && m.channel === channel)) first = performance.now() - start;
    const reply = seen.find((m) => m.kind === "reply" && m.id === id);
    if (!reply) return setTimeout(poll, 1);
    done({ ok: reply.ok, first, reply: performance.now() - start, posted });
  };
  poll();`;

// Five statements, each sent right after the downloads that `downloadsOf(round)` gives.
async function statements(driver, downloadsOf) {
  const first = [];
  const reply = [];
  const posted = [];
  for (let round = 0; round < ROUNDS; round++) {
    const run = await driver.executeAsync(timedRun, [downloadsOf(round), `SELECT ${round + 1}`]);
    if (!run.ok) throw new Error(`SELECT ${round + 1} failed`);
    first.push(run.first);
    reply.push(run.reply);
    posted.push(...run.posted);
  }
  return { first: median(first), reply: median(reply), posted };
}

const { driver, driverProcess } = await startDriver(env);
let status = 0;
try {
  await openWindow(driver, workbench);
  // A client whose transfers queue for threads may keep a statement waiting for minutes.
  await driver.setScriptTimeout(900_000);
  await waitFor("the engine", 60_000, async () => {
    const { reply } = await driver.executeAsync(invoke, ["engine_status", {}]);
    return reply.ok && reply.value.state === "running";
  });
  const quiet = await statements(driver, () => []);
  if (accepted !== 0) throw new Error(`${accepted} downloads before the stall: the caches are not used`);

  const downloadsOf = (round) => [
    ...Array.from({ length: DOCUMENTS }, (_, i) => ["library_document", { id: `aws/ec2/stalled_${round}_${i}` }]),
    ["provider_icons", { providers: names.slice(round * PROVIDERS, (round + 1) * PROVIDERS) }],
  ];
  const stalled = await statements(driver, downloadsOf);
  const calls = stalled.posted;
  const answered = [];
  for (const call of calls) answered.push((await driver.execute(collected, [call.id, call.channel])).reply);
  const expected = ROUNDS * (DOCUMENTS + PROVIDERS);
  const stillHeld = held.size;

  const released = Date.now();
  lettingGo = true;
  for (const socket of held) socket.destroy();
  await waitFor("the held calls' answers", 900_000, async () => {
    for (const call of calls) if (!(await driver.execute(collected, [call.id, call.channel])).reply) return false;
    return true;
  });
  const endedAfter = Date.now() - released;

  console.log(`download stall bench: SELECT n on the engine double, ${ROUNDS} rounds each (median), downloads through a proxy that never answers`);
  console.log(`  no download running        first event ${ms(quiet.first)}, reply ${ms(quiet.reply)}`);
  console.log(`  after ${DOCUMENTS + PROVIDERS} downloads began  first event ${ms(stalled.first)}, reply ${ms(stalled.reply)} (target: as without)`);
  console.log(`  when the statements had ended: ${stillHeld} of ${expected} downloads held at the proxy, ` +
    `${answered.filter(Boolean).length} of ${calls.length} download calls answered`);
  console.log(`  the held calls all answered ${ms(endedAfter)} after the proxy let go`);
} catch (error) {
  console.log(`download stall bench failed: ${error.stack}`);
  status = 1;
} finally {
  await driver.deleteSession().catch(() => {});
  driverProcess.kill();
  proxy.close();
  for (const socket of held) socket.destroy();
  try {
    rmSync(root, { recursive: true, force: true });
  } catch {
    // a process may still be writing there
  }
}
process.exit(status);
