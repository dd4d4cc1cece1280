// A scripted Agent Client Protocol agent on the official SDK, standing in for the Copilot CLI.
// The scenario file named by VORLANE_ACP_SCENARIO says how each method is answered; every line
// the agent receives, and how it was started, go to the file named by VORLANE_ACP_RECORD.
import { appendFileSync, readFileSync } from "node:fs";
import { Readable } from "node:stream";
import * as acp from "@agentclientprotocol/sdk";

const scenario = readScenario();
const recordPath = process.env.VORLANE_ACP_RECORD;

function readScenario() {
  const path = process.env.VORLANE_ACP_SCENARIO;
  return path ? JSON.parse(readFileSync(path, "utf8")) : {};
}

function record(entry) {
  if (recordPath) appendFileSync(recordPath, JSON.stringify(entry) + "\n");
}

// How the agent was started: its arguments, folder and the MCP configuration it was pointed at.
function recordStart() {
  const args = process.argv.slice(2);
  const configArg = args.find((a) => a.startsWith("@"));
  let config = null;
  if (configArg) {
    try {
      config = readFileSync(configArg.slice(1), "utf8");
    } catch (e) {
      config = `unreadable: ${e.message}`;
    }
  }
  record({ start: { args, cwd: process.cwd(), config, pid: process.pid } });
}

// Each method's actions, used in order; the last one repeats.
const served = new Map();
function actionFor(method) {
  const actions = scenario.methods?.[method];
  if (actions === undefined) return undefined;
  const list = Array.isArray(actions) ? actions : [actions];
  const n = served.get(method) ?? 0;
  served.set(method, n + 1);
  return list[Math.min(n, list.length - 1)];
}

// Lines written by the SDK and by raw steps share one ordered writer.
let outputChain = Promise.resolve();
function writeOut(bytes) {
  outputChain = outputChain.then(
    () => new Promise((resolve) => process.stdout.write(bytes, () => resolve())),
  );
  return outputChain;
}

const output = new WritableStream({ write: (chunk) => writeOut(chunk) });
const input = Readable.toWeb(process.stdin).pipeThrough(recordLines());

// Passes the input on unchanged and records each whole line as it arrives.
function recordLines() {
  let pending = "";
  const decoder = new TextDecoder();
  return new TransformStream({
    transform(chunk, controller) {
      pending += decoder.decode(chunk, { stream: true });
      let at;
      while ((at = pending.indexOf("\n")) >= 0) {
        const line = pending.slice(0, at);
        pending = pending.slice(at + 1);
        record({ received: line });
        noteCancel(line);
      }
      controller.enqueue(chunk);
    },
  });
}

// Prompts waiting for session/cancel; the flag keeps a cancel that came first.
let cancelled = false;
let cancelWaiters = [];
function noteCancel(line) {
  try {
    if (JSON.parse(line).method === "session/cancel") {
      cancelled = true;
      cancelWaiters.forEach((wake) => wake());
      cancelWaiters = [];
    }
  } catch {
    // Not JSON: the SDK answers it.
  }
}
function cancelArrived() {
  return cancelled ? Promise.resolve() : new Promise((wake) => cancelWaiters.push(wake));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const never = () => new Promise(() => {});

async function runSteps(steps, ctx, sessionId) {
  for (const step of steps ?? []) {
    if (step.update !== undefined) {
      await ctx.client.notify("session/update", { sessionId: step.sessionId ?? sessionId, update: step.update });
    } else if (step.notify !== undefined) {
      await ctx.client.notify(step.notify.method, step.notify.params);
    } else if (step.request !== undefined) {
      try {
        const result = await ctx.client.request(step.request.method, step.request.params);
        record({ answered: step.request.method, result });
      } catch (e) {
        record({ answered: step.request.method, error: { code: e.code, message: e.message } });
      }
    } else if (step.raw !== undefined) {
      await writeOut(Buffer.from(step.raw, step.encoding ?? "utf8"));
    } else if (step.rawRepeat !== undefined) {
      await writeOut(Buffer.from(step.rawRepeat.text.repeat(step.rawRepeat.times)));
    } else if (step.mark !== undefined) {
      // When everything before it has been written: benches compare it with the page's clock.
      await outputChain;
      record({ mark: step.mark, atMs: Date.now() });
    } else if (step.stderr !== undefined) {
      process.stderr.write(step.stderr + "\n");
    } else if (step.sleepMs !== undefined) {
      await sleep(step.sleepMs);
    } else if (step.waitCancel) {
      await cancelArrived();
    } else if (step.exit !== undefined) {
      await outputChain;
      process.exit(step.exit);
    }
  }
}

// Answers one request as its action says; the default answer when the scenario has none.
async function answer(method, ctx, fallback) {
  const action = actionFor(method) ?? { result: fallback };
  const sessionId = ctx.params?.sessionId ?? scenario.sessionId ?? "s-1";
  await runSteps(action.steps, ctx, sessionId);
  if (action.hang) await never();
  if (action.error) throw new acp.RequestError(action.error.code, action.error.message, action.error.data);
  return action.result ?? fallback;
}

const defaults = {
  initialize: { protocolVersion: 1, agentInfo: { name: "copilot-double", version: "1.2.3" } },
  "session/new": { sessionId: "s-1" },
  "session/set_config_option": { configOptions: [] },
  "session/prompt": { stopReason: "end_turn" },
};

for (const line of scenario.stderr ?? []) process.stderr.write(line + "\n");
recordStart();

const app = acp.agent({ name: "acp-agent-double" });
for (const method of Object.keys(defaults)) {
  app.onRequest(method, (ctx) => answer(method, ctx, defaults[method]));
}
app.onRequest("*", (ctx) => answer(ctx.method, ctx, null));
app.onNotification("session/cancel", () => {});
app.onNotification("*", () => {});

const connection = app.connect(acp.ndJsonStream(output, input));
await connection.closed;
await outputChain;
