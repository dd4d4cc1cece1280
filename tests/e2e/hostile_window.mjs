// Real-window checks of what a hostile or unlucky page can send: a statement holding a lone
// surrogate run from the editor, a message nested far deeper than any reader allows, and the
// privacy of the web view's own storage.
//   await hostileWindowChecks({ driver, check, expect, waitFor, env });
import { readFileSync, statSync } from "node:fs";
import { join } from "node:path";

import { typeIntoVisibleEditor } from "./closing_window.mjs";
import { invoke } from "./page_probe.mjs";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
const kRunButton = "//button[normalize-space()='Run']";

// Replaces the visible editor's text with a statement whose middle is a lone high surrogate, made
// inside the page (a lone surrogate does not survive the trip through the driver's JSON). Returns
// whether the editor now holds it.
const putLoneSurrogateStatement = `
  const content = document.querySelector('[role="tabpanel"]:not([hidden]) .cm-content');
  content.focus();
  document.execCommand("selectAll");
  document.execCommand("insertText", false, "SELECT 'lone " + String.fromCharCode(0xd800) + " surrogate'");
  return content.innerText.includes(String.fromCharCode(0xd800));`;

const runButtonEnabled = `
  const run = document.evaluate(arguments[0], document, null, 9, null).singleNodeValue;
  return run !== null && !run.disabled;`;

// Posts one message nested `depth` deep, its id after the nesting, as the page's transport would.
const postDeepMessage = `
  const [id, depth] = arguments;
  window.webkit.messageHandlers.vorlane.postMessage('{"kind":"invoke","command":"engine_status","args":{"a":' +
    "[".repeat(depth) + "]".repeat(depth) + '},"id":' + id + "}");
  return true;`;

const replyTo = `return window.__e2e.messages.find((m) => m.kind === "reply" && m.id === arguments[0]) ?? null;`;

export async function hostileWindowChecks({ driver, check, expect, waitFor, env }) {
  const historyFile = join(env.XDG_DATA_HOME, "io.vorlane.workbench", "history.jsonl");
  const history = () =>
    readFileSync(historyFile, "utf8").trim().split("\n").map((line) => JSON.parse(line));

  await check("a run whose statement holds a lone surrogate ends, and Run is enabled again", async () => {
    await typeIntoVisibleEditor(driver, "SELECT 1");
    expect(await driver.execute(putLoneSurrogateStatement), "the editor does not hold the lone surrogate");
    await waitFor("Run to be enabled", 20000, () => driver.execute(runButtonEnabled, [kRunButton]));
    const run = await driver.request("POST", `/session/${driver.session}/element`, { using: "xpath", value: kRunButton });
    await driver.request("POST", `/session/${driver.session}/element/${run[ELEMENT]}/click`, {});
    // The statement reached the engine with U+FFFD in the surrogate's place, and the run ended.
    const entry = await waitFor("the run's history entry", 20000, () =>
      history().find((e) => e.sql === "SELECT 'lone \ufffd surrogate'") ?? null);
    expect(entry.outcome === "ok" || entry.outcome === "error", `history entry ${JSON.stringify(entry)}`);
    await waitFor("Run to be enabled again", 20000, () => driver.execute(runButtonEnabled, [kRunButton]));
  });

  await check("a message nested 200,000 deep gets its error reply and the program goes on", async () => {
    const id = 990001;
    await driver.execute(postDeepMessage, [id, 200000]);
    const reply = await waitFor("the reply", 20000, () => driver.execute(replyTo, [id]));
    expect(!reply.ok && reply.error.startsWith("the message could not be read: recursion limit exceeded"),
      `reply ${JSON.stringify(reply)}`);
    const { reply: status } = await driver.executeAsync(invoke, ["engine_status", {}]);
    expect(status.ok && status.value.state === "running", `engine_status ${JSON.stringify(status)}`);
  });

  await check("the web view's storage folders are private to the user", () => {
    for (const root of [env.XDG_DATA_HOME, env.XDG_CACHE_HOME]) {
      const folder = join(root, "io.vorlane.workbench", "webview");
      const mode = statSync(folder).mode & 0o777;
      expect(mode === 0o700, `${folder} has mode ${mode.toString(8)}`);
    }
  });
}
