// The assistant in the real window: the chat set up through Settings for each model API, answered
// by the model API double, its tool calls run by the engine double's MCP-server mode; an answer
// with a table and a chart; an approval accepted and one declined; a listing call with the statement it
// stands for; a stopped turn; and the activity view listing the user's statement beside the
// assistant's audited calls with the engine's decisions.
//   await chatWindowChecks({ driver, check, expect, waitFor, modelApiBinary, scratch });
import { typeIntoVisibleEditor } from "./closing_window.mjs";
import { startModelApi } from "./model_api_process.mjs";
import { ENTER, saveScreenshot, windowUi } from "./window_ui.mjs";

const DIALOG = '[role="dialog"][aria-label="Settings"]';
const CHAT = '[data-view="chat"]';
const INSTANCES_SQL = "SELECT name, state FROM aws.ec2.instances";
const BY_STATE_SQL = "SELECT state, COUNT(*) AS instances FROM aws.ec2.instances GROUP BY state ORDER BY state";

// What each API kind is configured with: the address that the double serves it under.
const kinds = [
  { kind: "openai_compatible", name: "OpenAI-compatible", path: "/v1", api: "openai" },
  { kind: "anthropic", name: "Anthropic", path: "", api: "anthropic" },
  { kind: "gemini", name: "Gemini", path: "", api: "gemini" },
];

// The chat view's controls as a person uses them (also driven by the assistant memory bench).
export function chat(driver, waitFor) {
  const ui = windowUi(driver);
  return {
    ui,
    // A fresh conversation, shown.
    async newChat() {
      await ui.showView("New Chat");
      await waitFor("an empty conversation", 10000, () => ui.exists(`${CHAT} [data-chat="empty"]`));
    },
    // Settings opened from the composer's backend button, a model API configured and saved.
    async configure({ kind, model, address, key }) {
      await ui.click(`${CHAT} button[title$="Click to change it."], ${CHAT} button[title$="Click to choose one."]`);
      await waitFor("the settings dialog", 10000, () => ui.exists(DIALOG));
      await ui.choose("Backend", kind, DIALOG);
      await ui.fill("Model", model, DIALOG);
      await ui.fill("Address", address, DIALOG);
      await ui.fill("API key", key, DIALOG);
      await ui.press("Save model backend", DIALOG);
      // Opened for the model, the dialog closes once a backend is saved.
      await waitFor("the settings to close", 20000, async () => !(await ui.exists(DIALOG)));
    },
    // Sends `text` and waits until the page has taken it. The message appears together with the
    // Stop button, but a quick turn may be over before the next look, so the message is what counts.
    async ask(text) {
      const sent = async () => (await ui.texts(`${CHAT} [data-user-message]`)).length;
      const before = await sent();
      await ui.type(`${CHAT} textarea[aria-label="Message"]`, text + ENTER);
      await waitFor("the turn to start", 10000, async () => (await sent()) > before);
    },
    turnEnded: () => waitFor("the turn to end", 60000, () => ui.exists(`${CHAT} button[aria-label="Send"]`)),
    answers: () => ui.texts(`${CHAT} [data-answer]`),
  };
}

export async function chatWindowChecks({ driver, check, expect, waitFor, modelApiBinary, scratch }) {
  const c = chat(driver, waitFor);
  const { ui } = c;
  const withModelApi = async (replies, body) => {
    const api = await startModelApi(modelApiBinary, scratch, replies);
    try {
      await body(api);
    } finally {
      await api.stop();
    }
  };

  for (const { kind, name, path, api: apiName } of kinds) {
    await check(`a chat turn through the ${name} API: a tool call run by the engine, the answer with its result table`, () =>
      withModelApi(
        [
          { toolCalls: [{ name: "run_select_query", arguments: { sql: INSTANCES_SQL } }], usage: { input: 310, output: 24, cached: 0 } },
          { text: `Here are your instances, read through ${name}.`, usage: { input: 520, output: 18, cached: 0 } },
        ],
        async (api) => {
          await c.newChat();
          await c.configure({ kind, model: `double-${kind}`, address: api.base + path, key: `key-for-${kind}` });
          await waitFor("the composer to name the backend", 10000, () =>
            ui.exists(`${CHAT} button[title="The model backend. Click to change it."]`));
          await c.ask("Which EC2 instances do I have?");
          await c.turnEnded();
          const answers = await c.answers();
          expect(answers.at(-1) === `Here are your instances, read through ${name}.`, `answers ${JSON.stringify(answers)}`);
          const card = await ui.text(`${CHAT} [data-result-card]`);
          expect(card !== null && /\d+ rows?/.test(card), `result card ${card}`);
          const cells = await driver.execute(`return [...document.querySelectorAll('${CHAT} [data-result-card] [role="columnheader"]')].map((h) => h.textContent)`);
          expect(JSON.stringify(cells).includes("name") && JSON.stringify(cells).includes("state"), `columns ${JSON.stringify(cells)}`);
          const usage = await ui.text(`${CHAT} [data-usage]`);
          expect(usage === "830 tokens in, 42 out", `usage ${usage}`);
          await saveScreenshot(driver, `chat-${kind}`);
          const requests = api.requests();
          expect(requests.length === 2 && requests.every((r) => r.api === apiName), `requests ${JSON.stringify(requests.map((r) => [r.api, r.target]))}`);
          const keyHeaders = requests.map((r) => JSON.stringify(r.headers));
          expect(keyHeaders.every((h) => h.includes(`key-for-${kind}`)), "a request went without the key");
          // The second request carries the engine's result back to the model.
          expect(JSON.stringify(requests[1].body).includes("instances") || JSON.stringify(requests[1].body).includes("state"),
            `second request ${JSON.stringify(requests[1].body).slice(0, 400)}`);
        },
      ));
  }

  await check("an answer holds a table and a chart drawn from the turn's result", () =>
    withModelApi(
      [
        { toolCalls: [{ name: "run_select_query", arguments: { sql: BY_STATE_SQL } }] },
        {
          text:
            "Your instances by state:\n\n| state | meaning |\n|---|---|\n| running | billed |\n| stopped | storage only |\n\n" +
            '```chart\n{"type": "bar", "title": "Instances by state", "x": "state", "y": ["instances"]}\n```',
        },
      ],
      async (api) => {
        await c.newChat();
        await c.configure({ kind: "openai_compatible", model: "double-chart", address: `${api.base}/v1`, key: "" });
        await c.ask("Chart my instances by state");
        await c.turnEnded();
        await waitFor("the chart", 10000, () => ui.exists(`${CHAT} [data-answer] [data-chart-block="bar"] svg`));
        const title = await ui.text(`${CHAT} [data-chart-block="bar"] [data-result-card] span[title]`);
        expect(title === "Instances by state", `chart title ${title}`);
        const table = await ui.texts(`${CHAT} [data-answer] table th`);
        expect(JSON.stringify(table) === JSON.stringify(["state", "meaning"]), `table ${JSON.stringify(table)}`);
        // The chart takes the place of the step's result card.
        const cards = await driver.execute(`return document.querySelectorAll('${CHAT} [data-result-card]').length`);
        expect(cards === 1, `cards ${cards}`);
        await driver.execute(`const log = document.querySelector('${CHAT} [role="log"]'); log.scrollTop = log.scrollHeight; return true;`);
        await saveScreenshot(driver, "chat-table-and-chart");
      },
    ));

  await check("an approval is asked and accepted, and one is declined", () =>
    withModelApi(
      [
        { toolCalls: [{ name: "run_mutation_query", arguments: { sql: "DELETE FROM aws.s3.buckets WHERE bucket_name = 'acme-tmp'" } }] },
        { text: "The acme-tmp bucket is gone from the list." },
        { toolCalls: [{ name: "run_mutation_query", arguments: { sql: "DELETE FROM aws.s3.buckets WHERE bucket_name = 'acme-logs'" } }] },
        { text: "You declined, so nothing was deleted." },
      ],
      async (api) => {
        await c.newChat();
        await c.configure({ kind: "openai_compatible", model: "double-approvals", address: `${api.base}/v1`, key: "" });
        const mode = await driver.execute(`return document.querySelector('${CHAT} select[aria-label="Safety mode"]').value`);
        expect(mode === "safe", `safety mode ${mode}`);
        await c.ask("Delete the acme-tmp bucket");
        const card = `${CHAT} [role="alertdialog"][aria-label="Approval needed"]`;
        await waitFor("the approval card", 30000, () => ui.exists(card));
        const asked = await ui.text(card);
        expect(asked.includes("DELETE FROM aws.s3.buckets WHERE bucket_name = 'acme-tmp'"), `card ${asked}`);
        expect(await ui.exists(`${CHAT} [data-waiting]`), "no waiting line");
        await saveScreenshot(driver, "chat-approval-asked");
        await ui.press("Approve and run", card);
        await c.turnEnded();
        let answers = await c.answers();
        expect(answers.at(-1) === "The acme-tmp bucket is gone from the list.", `answers ${JSON.stringify(answers)}`);
        // Approved, the engine ran the statement: the call finished without an error.
        await driver.execute(`document.querySelector('${CHAT} [data-steps] > div > button').click(); return true;`);
        await waitFor("the approved call", 10000, () => ui.exists(`${CHAT} [data-tool-call][data-status="done"]`));

        await c.ask("Now delete acme-logs");
        await waitFor("the second approval card", 30000, () => ui.exists(card));
        await ui.press("Decline", card);
        await c.turnEnded();
        answers = await c.answers();
        expect(answers.at(-1) === "You declined, so nothing was deleted.", `answers ${JSON.stringify(answers)}`);
        // The declined call stays listed; opened, it says so.
        await driver.execute(`[...document.querySelectorAll('${CHAT} [data-steps] > div > button')].at(-1).click(); return true;`);
        await waitFor("the declined call", 10000, () => ui.exists(`${CHAT} [data-tool-call][data-status="error"]`));
        await ui.click(`${CHAT} [data-tool-call][data-status="error"] button[aria-expanded]`);
        await waitFor("the decision", 10000, async () => (await ui.texts(`${CHAT} [role="status"]`)).includes("You declined this."));
        await saveScreenshot(driver, "chat-approval-declined");
      },
    ));

  await check("a listing tool's call shows the statement it stands for and its rows", () =>
    withModelApi(
      [
        { toolCalls: [{ name: "list_registry", arguments: { provider: "aws" } }] },
        { text: "The registry holds two versions of aws." },
      ],
      async (api) => {
        await c.newChat();
        await c.configure({ kind: "openai_compatible", model: "double-listing", address: `${api.base}/v1`, key: "" });
        await c.ask("Which versions of aws can I install?");
        await c.turnEnded();
        await driver.execute(`document.querySelector('${CHAT} [data-steps] > div > button').click(); return true;`);
        const call = `${CHAT} [data-tool-call][data-status="done"]`;
        await waitFor("the listing call", 10000, () => ui.exists(call));
        await ui.click(`${call} button[aria-expanded]`);
        const shown = await waitFor("the equivalent statement", 10000, async () => {
          const text = await ui.text(call);
          return text !== null && text.includes("REGISTRY LIST aws;") ? text : null;
        });
        expect(shown.includes("List registry") && /equivalent sql/i.test(shown) && shown.includes("v25.02.00003"), `call ${shown}`);
        await saveScreenshot(driver, "chat-listing-call");
      },
    ));

  await check("stop during a turn ends it and says so", () =>
    withModelApi([{ text: "This answer comes too late.", delayMs: 60000 }], async (api) => {
      await c.newChat();
      await c.configure({ kind: "openai_compatible", model: "double-slow", address: `${api.base}/v1`, key: "" });
      await c.ask("Take your time");
      await waitFor("the request at the model", 20000, () => api.requests().length === 1);
      await ui.press("Stop", CHAT);
      await c.turnEnded();
      const notices = await ui.texts(`${CHAT} [data-notice="warn"]`);
      expect(notices.includes("Stopped. A statement the engine had already started may still complete."), `notices ${JSON.stringify(notices)}`);
      expect((await c.answers()).length === 0, "an answer arrived");
      await saveScreenshot(driver, "chat-stopped");
    }));

  await check("the activity view lists the user's statement and the assistant's audited call side by side", async () => {
    await typeIntoVisibleEditor(driver, INSTANCES_SQL);
    await driver.execute(`
      const run = [...document.querySelectorAll('[data-view="explorer"] button')].find((b) => b.textContent.trim() === "Run");
      run.click(); return true;`);
    await ui.showView("Activity");
    const rows = await waitFor("both channels' rows of the statement", 30000, async () => {
      const seen = await driver.execute(`
        return [...document.querySelectorAll('[data-view="activity"] [data-activity-row]')].map((row) => ({
          by: row.getAttribute("data-activity-row"),
          text: row.innerText,
        }));`);
      const mine = seen.filter((r) => r.text.includes(INSTANCES_SQL));
      return mine.some((r) => r.by === "operator") && mine.some((r) => r.by === "agent") ? seen : null;
    });
    const approved = rows.find((r) => r.by === "agent" && r.text.includes("DELETE FROM aws.s3.buckets WHERE bucket_name = 'acme-tmp'"));
    const declined = rows.find((r) => r.by === "agent" && r.text.includes("DELETE FROM aws.s3.buckets WHERE bucket_name = 'acme-logs'"));
    expect(approved && approved.text.includes("Agent") && approved.text.includes("run_mutation_query, delete") && approved.text.includes("Approved and ran"),
      `approved row ${JSON.stringify(approved)}`);
    expect(declined && declined.text.includes("Declined") && !declined.text.includes("Ran"), `declined row ${JSON.stringify(declined)}`);
    const listing = rows.find((r) => r.by === "agent" && r.text.includes("list_registry"));
    expect(listing && listing.text.includes("metadata") && listing.text.includes("Ran"), `listing row ${JSON.stringify(listing)}`);
    const operator = rows.find((r) => r.by === "operator" && r.text.includes(INSTANCES_SQL));
    expect(operator.text.includes("You") && operator.text.includes("Ran"), `operator row ${JSON.stringify(operator)}`);
    await saveScreenshot(driver, "activity");
  });
}

