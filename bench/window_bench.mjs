// The real window at scale: the built vorlane-workbench under Xvfb with the engine double, driven
// through WebKitWebDriver. Prints, for 1,000,000 rows of three short cells, the time from Ctrl+Enter
// to the first row on screen and to the row count, beside a bare libpq client reading the same
// statement from the same double; the workbench's and the web process's peak memory; the
// workbench's peak at 3,000,000 rows against its idle size; and its size after each of ten runs of
// 2,000,000 rows. Then the same window reading from a PostgreSQL the bench starts (bench_postgres,
// through the engine stand-in pg_engine_front), narrow and wide tables, beside the bare client and
// psql, with the web process's peak on the wide table. Targets are printed, not asserted; each
// figure says whether it meets its target. Run by scripts/bench:
//   dbus-run-session -- xvfb-run -a node bench/window_bench.mjs <build dir>
// Streamed answers of the delegated agent (the ACP double) are timed last on the double's
// workbench. WINDOW_BENCH_DOUBLE=0, WINDOW_BENCH_CHAT=0 or WINDOW_BENCH_POSTGRES=0 leaves a part out.
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";

import { typeIntoVisibleEditor } from "../tests/e2e/closing_window.mjs";
import { runEnvironment } from "../tests/e2e/harness.mjs";
import { installRecorder, invoke } from "../tests/e2e/page_probe.mjs";
import { ENTER, windowUi } from "../tests/e2e/window_ui.mjs";
import { startDriver } from "../tests/e2e/harness.mjs";
import { childPids } from "../tests/e2e/process_tree.mjs";

const build = resolve(process.argv[2] ?? "build");
const workbench = join(build, "bin", "vorlane-workbench");
const bareReader = join(build, "bin", "bare_libpq_reader");
const ROUNDS = 5;
const MiB = 1024 * 1024;

const { root, env } = runEnvironment(build, "vorlane-window-bench-");
env.VORLANE_DOUBLE_SCENARIO = join(root, "scenario.json");
const statement = (rows) => `SELECT bench_rows_${rows}`;
writeFileSync(
  env.VORLANE_DOUBLE_SCENARIO,
  JSON.stringify({
    statements: [1_000_000, 2_000_000, 3_000_000].map((rows) => ({
      sql: statement(rows),
      steps: [{ columns: ["a", "b", "c"] }, { rows }],
    })),
  }),
);

// Notes the page's own receiver before the recorder wraps it.
const keepPageReceiver = `
  if (window.__vorlaneNative && !window.__benchPageReceive) window.__benchPageReceive = window.__vorlaneNative.receive;
`;

// Gives the page its own receiver back (the recorder wraps it and keeps the original bound).
const removeRecorder = `
  const native = window.__vorlaneNative;
  native.receive = window.__benchPageReceive;
  window.__e2e = undefined;
  return true;`;

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mib = (bytes) => (bytes / MiB).toFixed(1);

// The processes of this run (their environment carries this run's data folder) whose program
// matches `pattern`.
function ownPids(pattern) {
  const marker = `XDG_DATA_HOME=${env.XDG_DATA_HOME}`;
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (!readFileSync(`/proc/${entry}/environ`, "latin1").split("\0").includes(marker)) continue;
      const program = readFileSync(`/proc/${entry}/cmdline`, "latin1").split("\0")[0];
      if (pattern.test(program)) found.push(Number(entry));
    } catch {
      // gone, or not ours
    }
  }
  return found;
}

// Peaks sampled every few milliseconds, for processes whose VmHWM cannot be reset.
const sampledPeaks = new Map();

// Resident and peak resident bytes of a process (VmRSS, VmHWM, or the sampled peak).
function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(status)?.[1] ?? NaN) * 1024;
  const rss = field("VmRSS");
  const sampled = sampledPeaks.get(pid);
  return { rss, peak: sampled ? Math.max(sampled.peak, rss) : field("VmHWM") };
}

// CPU seconds (user + system) a process has used so far.
function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "latin1").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

// Starts a new peak for the process (clear_refs 5 resets VmHWM to the current size). The
// workbench is not dumpable, so a non-root user may not write its clear_refs: its peak is sampled.
function resetPeak(pid) {
  try {
    writeFileSync(`/proc/${pid}/clear_refs`, "5");
    return;
  } catch (error) {
    if (error.code !== "EACCES") throw error;
  }
  clearInterval(sampledPeaks.get(pid)?.timer);
  const sample = { peak: memory(pid).rss, timer: null };
  sample.timer = setInterval(() => {
    try {
      sample.peak = Math.max(sample.peak, memory(pid).rss);
    } catch {
      clearInterval(sample.timer);
    }
  }, 5);
  sampledPeaks.set(pid, sample);
}

// The bare client on the same double: a whole process, its wall time in ms.
function bareRead(port, sql) {
  const started = process.hrtime.bigint();
  const run = spawnSync(bareReader, [String(port), sql], { env: {}, encoding: "utf8" });
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  if (run.status !== 0) throw new Error(`bare reader: ${run.stderr}`);
  const [rows, , textBytes] = run.stdout.trim().split(" ").map(Number);
  return { ms, rows, textBytes };
}

// query_run through the page bridge, timed in the page from the call to its reply (which comes
// after every channel message, so after every row). Each message is handed on to the page's own
// receiver, which reads it as it reads its own (a rows message is scanned) and then drops it, the
// channel being the bench's; the page's run model and the grid are not involved. Reports the
// time, the characters received, the time spent in the page's receiver and the largest gap
// between two deliveries.
const pageBridgeRun = `
  const [sql, done] = arguments;
  const native = window.__vorlaneNative;
  const pageReceive = window.__benchPageReceive;
  const id = (window.__benchIds = (window.__benchIds ?? 800000) + 2);
  const channel = id + 1;
  const replyHead = '{"kind":"reply","id":' + id + ',';
  const channelHead = '{"kind":"channel","channel":' + channel + ',"message":';
  const out = { ms: 0, chars: 0, messages: 0, receiverMs: 0, lateSum: 0, rowCount: null, reply: null };
  const started = performance.now();
  let due = started + 10;
  const probe = setInterval(() => {
    const now = performance.now();
    out.lateSum += Math.max(0, now - due);
    due = now + 10;
  }, 10);
  native.receive = (text) => {
    const at = performance.now();
    if (typeof text === "string" && text.startsWith(replyHead)) {
      native.receive = pageReceive;
      clearInterval(probe);
      out.ms = at - started;
      out.reply = JSON.parse(text);
      done(out);
      return;
    }
    if (typeof text === "string" && text.startsWith(channelHead)) {
      out.messages++;
      out.chars += text.length;
      if (!text.startsWith('{"event":"rows"', channelHead.length)) {
        const message = JSON.parse(text).message;
        if (message.event === "statementFinished") out.rowCount = message.data.rowCount;
      }
    }
    pageReceive(text);
    out.receiverMs += performance.now() - at;
  };
  window.webkit.messageHandlers.vorlane.postMessage(JSON.stringify({
    kind: "invoke", id, command: "query_run",
    args: { runId: "bench-" + id, sql, onEvent: { __channel: channel } },
  }));`;

async function pageBridge(driver, sql, rows) {
  const out = await driver.executeAsync(pageBridgeRun, [sql]);
  if (!out.reply?.ok || out.rowCount !== rows) throw new Error(`query_run through the bridge: ${JSON.stringify(out)}`);
  return out;
}

// Prints a measured ratio beside its target, saying plainly whether it meets it.
function verdict(ratio, target) {
  return `${ratio.toFixed(2)}x (target <= ${target}: ${ratio <= target ? "met" : "MISSED"})`;
}

// Records, in the page, when Ctrl+Enter is pressed, when the first row of the result stands in the
// grid and when the toolbar shows the count (checked each frame).
const watchRun = `
  const [count] = arguments;
  const want = count.toLocaleString("en") + " rows";
  const marks = (window.__benchMarks = { pressed: null, firstRow: null, counted: null, receiverMs: 0, latest: 0 });
  // Time in the page's receiver, and a 10 ms timer's largest lateness: how busy the main thread is.
  const native = window.__vorlaneNative;
  const pageReceive = native.receive;
  native.receive = (text) => {
    const at = performance.now();
    if (marks.firstMessage === undefined) marks.firstMessage = at;
    marks.lastMessage = at;
    pageReceive(text);
    marks.receiverMs += performance.now() - at;
  };
  let due = performance.now() + 10;
  const probe = setInterval(() => {
    const now = performance.now();
    if (marks.pressed !== null) {
      marks.latest = Math.max(marks.latest, now - due);
      marks.lateSum = (marks.lateSum ?? 0) + Math.max(0, now - due);
    }
    due = now + 10;
  }, 10);
  document.addEventListener("keydown", function onKey(event) {
    if (event.key === "Enter" && event.ctrlKey) {
      marks.pressed = performance.now();
      document.removeEventListener("keydown", onKey, true);
    }
  }, true);
  const check = () => {
    if (marks.pressed !== null && marks.firstRow === null &&
        document.querySelector('[role="grid"] [role="row"][aria-rowindex="1"] [role="gridcell"]')) marks.firstRow = performance.now();
    const bar = [...document.querySelectorAll('[role="toolbar"]')].some((t) => t.textContent.includes(want));
    if (marks.pressed !== null && bar) {
      marks.counted = performance.now();
      native.receive = pageReceive;
      clearInterval(probe);
      return;
    }
    requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
  return true;`;

async function pressRun(driver) {
  const CONTROL = "\uE009";
  const ENTER = "\uE007";
  await driver.request("POST", `/session/${driver.session}/actions`, {
    actions: [{ type: "key", id: "keyboard", actions: [
      { type: "keyDown", value: CONTROL }, { type: "keyDown", value: ENTER },
      { type: "keyUp", value: ENTER }, { type: "keyUp", value: CONTROL }] }],
  });
  await driver.request("DELETE", `/session/${driver.session}/actions`);
}

// Runs `sql` (by default the double's statement of `rows` rows) from the editor and waits for the
// count of `rows`; the page's marks in ms since Ctrl+Enter.
async function runInWindow(driver, rows, sql = statement(rows)) {
  await typeIntoVisibleEditor(driver, sql);
  await driver.execute(watchRun, [rows]);
  await pressRun(driver);
  for (const deadline = Date.now() + 600_000; ; ) {
    const marks = await driver.execute("return window.__benchMarks");
    if (marks.counted !== null)
      return { firstRow: marks.firstRow - marks.pressed, counted: marks.counted - marks.pressed, receiverMs: marks.receiverMs, latest: marks.latest,
        detail: { first: marks.firstMessage - marks.pressed, last: marks.lastMessage - marks.pressed, lateSum: marks.lateSum } };
    if (Date.now() > deadline) throw new Error(`no count for ${rows} rows`);
    await sleep(50);
  }
}

async function settle() {
  // Let the page's collector and the allocators give back what they will.
  await sleep(2000);
}

// Starts the workbench in the real window with `extraEnv` added to the bench's environment and
// waits for its engine; returns the session, the engine's port and the processes to watch.
async function startWorkbench(extraEnv = {}) {
  const { driver, driverProcess } = await startDriver({ ...env, ...extraEnv });
  const stop = async () => {
    await driver.deleteSession().catch(() => {});
    driverProcess.kill();
  };
  try {
    await driver.waitUntilReady(10000);
    await driver.newSession({ alwaysMatch: { "webkitgtk:browserOptions": { binary: workbench, args: ["--automation"] } } });
    await driver.setScriptTimeout(120000);
    for (let i = 0; !(await driver.execute(keepPageReceiver + installRecorder)); i++) {
      if (i > 200) throw new Error("the page did not load");
      await sleep(100);
    }
    let endpoint = "";
    for (let i = 0; !endpoint; i++) {
      const { reply } = await driver.executeAsync(invoke, ["engine_status", {}]);
      if (reply.ok && reply.value.state === "running") endpoint = reply.value.endpoint;
      else if (i > 300) throw new Error("the engine did not start");
      else await sleep(100);
    }
    // The test recorder parses and keeps every message the page receives; left in place it would
    // hold every row of every run and double the page's work per message, so it goes before the runs.
    await driver.execute(removeRecorder);
    // Its environment is closed to a non-root user (it is not dumpable): found as the driver's child.
    const [wb] = childPids(driverProcess.pid, /vorlane-workbench$/);
    return { driver, stop, port: Number(endpoint.split(":").at(-1)), wb, web: () => ownPids(/WebKitWebProcess$/) };
  } catch (error) {
    await stop();
    throw error;
  }
}

// The sum of the CPU seconds the processes use while `work` runs.
async function cpuDuring(pids, work) {
  const before = pids.map(cpuSeconds);
  const result = await work();
  const after = pids.map(cpuSeconds);
  return { result, cpu: after.reduce((a, b) => a + b, 0) - before.reduce((a, b) => a + b, 0) };
}

async function doublePhase({ driver, port, wb, web }) {
  await settle();
  const idle = memory(wb).rss;
  console.log(`window bench: ${ROUNDS} rounds of 1,000,000 rows (three short cells) from the engine double`);
  const first = [];
  const counted = [];
  const bare = [];
  const bridge = [];
  const bridgeReceiver = [];
  const bridgeLate = [];
  const bridgeCpu = [];
  const bridgeWebCpu = [];
  const windowReceiver = [];
  const windowLatest = [];
  const windowLate = [];
  const wbPeak = [];
  const webPeak = [];
  for (let round = 0; round < ROUNDS; round++) {
    const read = bareRead(port, statement(1_000_000));
    if (read.rows !== 1_000_000) throw new Error(`the bare client read ${read.rows} rows`);
    bare.push(read.ms);
    const ownCpu = await cpuDuring([wb], async () => {
      const webCpu = await cpuDuring(web(), () => pageBridge(driver, statement(1_000_000), 1_000_000));
      bridgeWebCpu.push(webCpu.cpu);
      return webCpu.result;
    });
    bridgeCpu.push(ownCpu.cpu);
    bridge.push(ownCpu.result.ms);
    bridgeReceiver.push(ownCpu.result.receiverMs);
    bridgeLate.push(ownCpu.result.lateSum);
    await settle();
    const webPids = web();
    resetPeak(wb);
    for (const pid of webPids) resetPeak(pid);
    const marks = await runInWindow(driver, 1_000_000);
    first.push(marks.firstRow);
    counted.push(marks.counted);
    windowReceiver.push(marks.receiverMs);
    windowLatest.push(marks.latest);
    windowLate.push(marks.detail.lateSum);
    if (process.env.WINDOW_BENCH_DETAIL) console.log(JSON.stringify(marks));
    wbPeak.push(memory(wb).peak);
    webPeak.push(Math.max(...webPids.map((pid) => memory(pid).peak)));
    await settle();
  }
  const bareMs = median(bare);
  console.log(`  first row on screen      ${median(first).toFixed(0)} ms (median)`);
  console.log(`  row count shown          ${median(counted).toFixed(0)} ms (median; the page's receiver ${median(windowReceiver).toFixed(0)} ms of it; a 10 ms timer at most ${median(windowLatest).toFixed(0)} ms late)`);
  console.log(`  bare libpq client        ${bareMs.toFixed(0)} ms (median; 1,000,000 rows read each round, whole process, same double)`);
  console.log(`  query_run via the bridge ${median(bridge).toFixed(0)} ms (median; call to reply in the page; the page's receiver ${median(bridgeReceiver).toFixed(0)} ms of it)`);
  console.log(`  main thread busy         a 10 ms timer late by ${median(bridgeLate).toFixed(0)} ms in all during the bridge run, ${median(windowLate).toFixed(0)} ms during the window run (medians)`);
  console.log(`  CPU during it            workbench ${median(bridgeCpu).toFixed(2)} s, web process ${median(bridgeWebCpu).toFixed(2)} s (medians)`);
  console.log(`  bridge / bare client     ${verdict(median(bridge) / bareMs, 1.5)}`);
  console.log(`  count / bare client      ${verdict(median(counted) / bareMs, 1.5)}`);
  console.log(`  workbench peak           ${mib(median(wbPeak))} MiB (idle ${mib(idle)} MiB, so +${mib(median(wbPeak) - idle)})`);
  console.log(`  web process peak         ${mib(median(webPeak))} MiB`);

  resetPeak(wb);
  await runInWindow(driver, 3_000_000);
  const peak3 = memory(wb).peak;
  console.log(`  workbench peak at 3,000,000 rows: ${mib(peak3)} MiB = idle ${(peak3 - idle) >= 0 ? "+" : ""}${mib(peak3 - idle)} MiB (target <= +40)`);
  await settle();

  const sizes = [];
  const webSizes = [];
  for (let run = 0; run < 10; run++) {
    await runInWindow(driver, 2_000_000);
    await settle();
    sizes.push(memory(wb).rss);
    webSizes.push(Math.max(...web().map((pid) => memory(pid).rss)));
  }
  console.log(`  workbench after each of ten runs of 2,000,000 rows: ${sizes.map(mib).join(", ")} MiB`);
  console.log(`  web process after each of them: ${webSizes.map(mib).join(", ")} MiB`);
  console.log(`  after the tenth: ${sizes[9] - sizes[0] >= 0 ? "+" : ""}${mib(sizes[9] - sizes[0])} MiB against the first (target within 40)`);
}

// Streamed answers from the delegated agent (the ACP double standing in for the Copilot CLI): a
// 1 MB answer in 1,001 pieces, then one of 200,000 pieces. The double notes (on the wall clock)
// when it has written an answer's last piece; the page notes when the turn shows finished with the
// whole answer on the page, and how late a 10 ms timer ever was until then.
const CHAT = '[data-view="chat"]';
const acpRecord = join(root, "acp-record.jsonl");
const acpScenario = join(root, "acp-scenario.json");

function chunkLine(messageId, text) {
  return JSON.stringify({ jsonrpc: "2.0", method: "session/update", params: { sessionId: "s-1", update: { sessionUpdate: "agent_message_chunk", messageId, content: { type: "text", text } } } }) + "\n";
}

// Each answer's last piece ends in its own words, so the page can tell when all of it is on screen.
const MEGABYTE_END = "That is the whole answer.";
const CHUNKS_END = "done.";

function writeAcpScenario() {
  const sentence = "The **instances** in `us-east-1` run as expected; see [the console](https://console.example/ec2). ";
  const piece = sentence.repeat(Math.ceil(999 / sentence.length)).slice(0, 998) + "\n\n";
  const lastPiece = piece.slice(0, 998 - MEGABYTE_END.length - 1) + " " + MEGABYTE_END + "\n\n";
  const answer = (name, messageId, text, times, last) => ({
    steps: [{ rawRepeat: { text: chunkLine(messageId, text), times } }, { raw: chunkLine(messageId, last) }, { mark: name }],
    result: { stopReason: "end_turn" },
  });
  writeFileSync(acpScenario, JSON.stringify({
    methods: { "session/prompt": [answer("megabyte", "m1", piece, 1000, lastPiece), answer("chunks", "m2", "word ", 199_999, CHUNKS_END)] },
  }));
  const cli = join(root, "bin", "copilot");
  mkdirSync(join(root, "bin"), { recursive: true });
  writeFileSync(cli, `#!/bin/sh\nexec node '${new URL("../tests/doubles/acp_agent/agent.mjs", import.meta.url).pathname}' "$@"\n`, { mode: 0o755 });
  return cli;
}

function acpMark(name) {
  for (const line of readFileSync(acpRecord, "utf8").split("\n")) {
    if (!line) continue;
    const entry = JSON.parse(line);
    if (entry.mark === name) return entry.atMs;
  }
  return null;
}

// In the page: from now on, the largest lateness of a 10 ms timer, and the wall-clock time at which
// the turn shows finished: the Send button is back and the answer's last words are in the page (an
// answer put on the page in slices is finished only once all of it is there).
const watchTurn = `
  const lastWords = arguments[0];
  const marks = (window.__benchTurn = { finishedAt: null, latest: 0, lateSum: 0, sentAt: Date.now(), receiverMs: 0, messages: 0, deliveries: 0 });
  let due = performance.now() + 10;
  const probe = setInterval(() => {
    const now = performance.now();
    marks.latest = Math.max(marks.latest, now - due);
    marks.lateSum += Math.max(0, now - due);
    due = now + 10;
  }, 10);
  // Time in the page's receiver, the messages and the deliveries (one task each) it was handed.
  const native = window.__vorlaneNative;
  const pageReceive = native.receive;
  let inTask = false;
  native.receive = (text) => {
    const at = performance.now();
    if (!inTask) {
      inTask = true;
      marks.deliveries++;
      queueMicrotask(() => (inTask = false));
    }
    marks.messages++;
    marks.lastMessageAt = Date.now();
    pageReceive(text);
    marks.receiverMs += performance.now() - at;
  };
  const answerEnd = () => {
    const answers = document.querySelectorAll('${CHAT} [data-answer]');
    let node = answers[answers.length - 1] ?? null;
    while (node !== null && node.lastChild !== null) node = node.lastChild;
    return node !== null && node.nodeType === Node.TEXT_NODE && node.data.endsWith(lastWords);
  };
  let seenBusy = false;
  const check = () => {
    const busy = document.querySelector('${CHAT} button[aria-label="Stop"]') !== null;
    if (busy) seenBusy = true;
    if (seenBusy && !busy && answerEnd()) {
      // A long task that has just ended counts, though the timer has had no turn since.
      marks.latest = Math.max(marks.latest, performance.now() - due);
      marks.finishedAt = Date.now();
      clearInterval(probe);
      native.receive = pageReceive;
      return;
    }
    requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
  return true;`;

const describeTurn = (marks) =>
  `${marks.messages} messages in ${marks.deliveries} deliveries, ${marks.receiverMs.toFixed(0)} ms in the receiver, the timer ${marks.lateSum.toFixed(0)} ms late in all`;

async function askAndWait(driver, ui, text, lastWords) {
  await driver.execute(watchTurn, [lastWords]);
  await ui.type(`${CHAT} textarea[aria-label="Message"]`, text + ENTER);
  for (const deadline = Date.now() + 300_000; ; ) {
    const marks = await driver.execute("return window.__benchTurn");
    if (marks.finishedAt !== null) return marks;
    if (Date.now() > deadline) throw new Error(`the turn "${text}" did not finish`);
    await sleep(100);
  }
}

async function chatPhase({ driver, wb, web }) {
  const cli = writeAcpScenario();
  await driver.execute(installRecorder);
  const { reply } = await driver.executeAsync(invoke, ["agent_config_save", {
    inference: { kind: "github_copilot", model: "", baseUrl: null, program: cli, subagents: false }, apiKey: null }]);
  if (!reply.ok) throw new Error(`agent_config_save: ${JSON.stringify(reply)}`);
  // The page reads the assistant's configuration when it loads.
  await driver.execute("location.reload(); return true;");
  await sleep(1000);
  for (let i = 0; !(await driver.execute(`return document.querySelector('${CHAT} textarea[aria-label="Message"]') !== null && !document.querySelector('${CHAT} textarea').disabled`)); i++) {
    if (i > 300) throw new Error("the chat did not become ready");
    await sleep(100);
  }
  const ui = windowUi(driver);
  await ui.showView("New Chat");
  await settle();
  const idleWeb = Math.max(...web().map((pid) => memory(pid).rss));
  console.log("streamed answers from the delegated agent (the ACP double), in the real window");
  const megabyte = await askAndWait(driver, ui, "Write me a long answer.", MEGABYTE_END);
  const megabyteLast = acpMark("megabyte");
  console.log(`  1 MB answer in 1,001 pieces: finished ${megabyte.finishedAt - megabyteLast} ms after its last piece was written (target <= 500: ${megabyte.finishedAt - megabyteLast <= 500 ? "met" : "MISSED"}); ` +
    `a 10 ms timer at most ${megabyte.latest.toFixed(0)} ms late (target <= 50: ${megabyte.latest <= 50 ? "met" : "MISSED"}); ${megabyte.finishedAt - megabyte.sentAt} ms from send`);
  console.log(`    page: ${describeTurn(megabyte)}; its last message came ${megabyte.lastMessageAt - megabyteLast} ms after the last piece was written`);
  const chunksCpu = await cpuDuring([wb], () => cpuDuring(web(), () => askAndWait(driver, ui, "Now in small pieces.", CHUNKS_END)));
  const chunks = chunksCpu.result.result;
  const chunksMs = chunks.finishedAt - chunks.sentAt;
  console.log(`  200,000 pieces: finished ${chunksMs} ms after send (target <= 3000: ${chunksMs <= 3000 ? "met" : "MISSED"}), ` +
    `${chunks.finishedAt - acpMark("chunks")} ms after the last was written; a 10 ms timer at most ${chunks.latest.toFixed(0)} ms late; ` +
    `CPU: workbench ${chunksCpu.cpu.toFixed(1)} s, web process ${chunksCpu.result.cpu.toFixed(1)} s`);
  console.log(`    page: ${describeTurn(chunks)}`);
  const peakWeb = Math.max(...web().map((pid) => memory(pid).peak));
  await ui.showView("New Chat");
  await settle();
  await settle();
  const afterWeb = Math.max(...web().map((pid) => memory(pid).rss));
  console.log(`  web process: ${mib(idleWeb)} MiB before, peak ${mib(peakWeb)} MiB, ${mib(afterWeb)} MiB after New Chat ` +
    `(${afterWeb - idleWeb >= 0 ? "+" : ""}${mib(afterWeb - idleWeb)} MiB; target within 100: ${Math.abs(afterWeb - idleWeb) <= 100 * MiB ? "met" : "MISSED"})`);
}

// A PostgreSQL server with the stored tables (bench_postgres); resolves with its port and a stop.
function startPostgres() {
  const server = spawn(join(build, "bin", "bench_postgres"), [], { stdio: ["pipe", "pipe", "inherit"] });
  return new Promise((done, failed) => {
    let out = "";
    server.stdout.on("data", (chunk) => {
      out += chunk;
      const port = /port (\d+)/.exec(out);
      if (port) done({ port: Number(port[1]), stop: () => server.stdin.end() });
    });
    server.on("exit", (code) => failed(new Error(`bench_postgres ended with ${code}`)));
  });
}

// psql as a whole process, its output thrown away; its wall time in ms.
function psqlRead(port, sql) {
  const started = process.hrtime.bigint();
  const run = spawnSync("psql", ["-X", "-At", "-h", "127.0.0.1", "-p", String(port), "-U", "vorlane", "-d", "vorlane", "-c", sql, "-o", "/dev/null"], { env: { PATH: process.env.PATH } });
  if (run.status !== 0) throw new Error(`psql: ${run.stderr}`);
  return Number(process.hrtime.bigint() - started) / 1e6;
}

// The real window reading from PostgreSQL through the engine stand-in, which relays the
// workbench's connection to the server; the bare client and psql read from the server itself and
// through the same relay.
async function postgresPhase() {
  const PG_ROUNDS = 3;
  const postgres = await startPostgres();
  try {
    const session = await startWorkbench({ VORLANE_BIN: join(build, "bin", "pg_engine_front"), VORLANE_BENCH_PG_PORT: String(postgres.port) });
    try {
      const { driver, port, wb, web } = session;
      await settle();
      console.log(`window bench on PostgreSQL 15: ${PG_ROUNDS} rounds per table, medians`);
      // The web process while a wide result arrives in the freshly started window, and while a
      // second one replaces it.
      {
        const sql = "SELECT * FROM wide1000000";
        const { textBytes } = bareRead(postgres.port, sql);
        const idleWeb = Math.max(...web().map((pid) => memory(pid).rss));
        const limit = idleWeb + 1.3 * textBytes;
        const peaks = [];
        for (let run = 0; run < 2; run++) {
          const webPids = web();
          for (const pid of webPids) resetPeak(pid);
          await runInWindow(driver, 1_000_000, sql);
          peaks.push(Math.max(...webPids.map((pid) => memory(pid).peak)));
        }
        console.log(`  web process on the wide table: idle ${mib(idleWeb)} MiB, cell text ${mib(textBytes)} MiB, so at most ${mib(limit)} MiB;` +
          ` peak ${mib(peaks[0])} MiB (${peaks[0] <= limit ? "met" : "MISSED"}), while a second result arrives ${mib(peaks[1])} MiB (${peaks[1] <= limit ? "met" : "MISSED"})`);
        await settle();
      }
      const tables = [
        { table: "t1000000", label: "narrow 1M", target: 1.5, window: true },
        { table: "t3000000", label: "narrow 3M", target: 1.5, window: false, rows: 3_000_000 },
        { table: "wide1000000", label: "wide 1M", target: 2, window: true },
      ];
      console.log(`  ${"table".padEnd(10)} ${"bare".padStart(7)} ${"relayed".padStart(8)} ${"psql".padStart(7)} ${"bridge".padStart(7)} ${"count".padStart(7)}   ratios to the bare client`);
      for (const { table, label, target, window, rows = 1_000_000 } of process.env.WINDOW_BENCH_PG_TIMES === "0" ? [] : tables) {
        const sql = `SELECT * FROM ${table}`;
        const m = { bare: [], relayed: [], psql: [], bridge: [], bridgeCpu: [], bridgeWebCpu: [], counted: [] };
        for (let round = 0; round < PG_ROUNDS; round++) {
          const direct = bareRead(postgres.port, sql);
          if (direct.rows !== rows) throw new Error(`the bare client read ${direct.rows} rows of ${table}`);
          m.bare.push(direct.ms);
          m.relayed.push(bareRead(port, sql).ms);
          m.psql.push(psqlRead(postgres.port, sql));
          const bridged = await cpuDuring([wb], () => cpuDuring(web(), () => pageBridge(driver, sql, rows)));
          m.bridge.push(bridged.result.result.ms);
          m.bridgeCpu.push(bridged.cpu);
          m.bridgeWebCpu.push(bridged.result.cpu);
          await settle();
          if (window) {
            m.counted.push((await runInWindow(driver, rows, sql)).counted);
            await settle();
          }
        }
        const bare = median(m.bare);
        const cell = (values) => (values.length ? median(values).toFixed(0) : "-").padStart(7);
        console.log(`  ${label.padEnd(10)} ${cell(m.bare)} ${cell(m.relayed).padStart(8)} ${cell(m.psql)} ${cell(m.bridge)} ${cell(m.counted)}   ` +
          `bridge ${verdict(median(m.bridge) / bare, target)}` + (window ? `; count ${verdict(median(m.counted) / bare, target)}` : "") +
          `; psql ${(median(m.psql) / bare).toFixed(2)}x; CPU in the bridge run: workbench ${median(m.bridgeCpu).toFixed(2)} s, web process ${median(m.bridgeWebCpu).toFixed(2)} s`);
      }
      console.log(`  (ms; bare: libpq from the server; relayed: the same through the engine stand-in the workbench reads through; workbench peak during these: ${mib(memory(wb).peak)} MiB)`);
    } finally {
      await session.stop();
    }
  } finally {
    postgres.stop();
  }
}

let status = 0;
try {
  if (process.env.WINDOW_BENCH_DOUBLE !== "0" || process.env.WINDOW_BENCH_CHAT !== "0") {
    const session = await startWorkbench({ VORLANE_ACP_SCENARIO: acpScenario, VORLANE_ACP_RECORD: acpRecord });
    try {
      if (process.env.WINDOW_BENCH_DOUBLE !== "0") await doublePhase(session);
      if (process.env.WINDOW_BENCH_CHAT !== "0") await chatPhase(session);
    } finally {
      await session.stop();
    }
  }
  if (process.env.WINDOW_BENCH_POSTGRES !== "0") await postgresPhase();
} catch (error) {
  console.log(`window bench failed: ${error.stack}`);
  status = 1;
} finally {
  try {
    rmSync(root, { recursive: true, force: true });
  } catch {
    // a process may still be writing there
  }
}
process.exit(status);
