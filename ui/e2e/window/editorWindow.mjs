// Real-window checks of the editor and the results panel, for the window suite
// (tests/e2e/window_e2e.mjs): they type into the SQL editor with real key events, run with
// Ctrl+Enter and read what the results panel shows, against the engine double.
//
// The sleeping statement needs this hook in the double's scenario file (VORLANE_DOUBLE_SCENARIO,
// set before the workbench starts):   { "statements": editorScenarioStatements }

export const SLEEPING_STATEMENT = "SELECT sleep_for_the_window_test";
export const editorScenarioStatements = [{ sql: SLEEPING_STATEMENT, steps: [{ hang: true }] }];

const CONTROL = "\uE009";
const ENTER = "\uE007";

function keyActions(keys) {
  return [{ type: "key", id: "keyboard", actions: keys }];
}

async function pressKeys(driver, keys) {
  await driver.request("POST", `/session/${driver.session}/actions`, { actions: keyActions(keys) });
  await driver.request("DELETE", `/session/${driver.session}/actions`);
}

/** Types `text` into the visible editor, replacing what it held, with real key events. */
async function typeIntoEditor(driver, text) {
  await driver.execute(`
    const explorer = [...document.querySelectorAll('nav[aria-label="Main"] button')]
      .find((b) => b.textContent.trim() === "Explorer");
    explorer.click();
    return true;`);
  const found = await driver.request("POST", `/session/${driver.session}/element`, {
    using: "css selector",
    value: '[role="tabpanel"]:not([hidden]) .cm-content',
  });
  const element = Object.values(found)[0];
  await driver.request("POST", `/session/${driver.session}/element/${element}/click`, {});
  await pressKeys(driver, [
    { type: "keyDown", value: CONTROL },
    { type: "keyDown", value: "a" },
    { type: "keyUp", value: "a" },
    { type: "keyUp", value: CONTROL },
    { type: "keyDown", value: "\uE017" },
    { type: "keyUp", value: "\uE017" },
  ]);
  await pressKeys(driver, [...text].flatMap((ch) => [{ type: "keyDown", value: ch }, { type: "keyUp", value: ch }]));
  return driver.execute(`return document.querySelector('[role="tabpanel"]:not([hidden]) .cm-content').innerText;`);
}

async function runWithShortcut(driver) {
  await pressKeys(driver, [
    { type: "keyDown", value: CONTROL },
    { type: "keyDown", value: ENTER },
    { type: "keyUp", value: ENTER },
    { type: "keyUp", value: CONTROL },
  ]);
}

// What the results panel shows: its toolbar text, the grid's cells by row, the Messages list.
const readPanel = `
  const bar = [...document.querySelectorAll('[role="toolbar"]')].find((t) => t.querySelector('[role="tab"]'));
  const rows = [...document.querySelectorAll('[role="grid"] [role="row"][aria-rowindex]')]
    .map((row) => [...row.querySelectorAll('[role="gridcell"]')].map((cell) => cell.textContent));
  return { toolbar: bar ? bar.textContent : "", rows, text: bar ? bar.parentElement.textContent : "" };`;

/** Adds the editor's window checks through the suite's `check`, on a session already open. */
export async function editorWindowChecks({ driver, check, expect, waitFor }) {
  await check("a statement typed in the editor runs with Ctrl+Enter and shows its rows and count", async () => {
    const sql = "SELECT name, state FROM aws.ec2.instances ORDER BY name";
    const typed = await typeIntoEditor(driver, sql);
    expect(typed.trim() === sql, `editor holds ${JSON.stringify(typed)}`);
    await runWithShortcut(driver);
    const panel = await waitFor("the row count", 20000, async () => {
      const seen = await driver.execute(readPanel);
      return /\d+ rows?, /.test(seen.toolbar) && seen.rows.length > 0 ? seen : null;
    });
    const count = Number(/([\d,]+) rows?, /.exec(panel.toolbar)[1].replace(/,/g, ""));
    expect(count === panel.rows.length, `toolbar ${panel.toolbar} with ${panel.rows.length} rows drawn`);
    expect(
      panel.rows.every((row) => row.length === 2) && panel.rows.some((row) => row[0] === "db-primary"),
      `rows ${JSON.stringify(panel.rows)}`,
    );
  });

  await check("a failing statement shows the engine's error", async () => {
    await typeIntoEditor(driver, "SELECT * FROM no_such_table");
    await runWithShortcut(driver);
    // The error can show while the run call is still returning; the toolbar says Failed once it has.
    const panel = await waitFor("the error and the failed run", 20000, async () => {
      const seen = await driver.execute(readPanel);
      return seen.text.includes("no such table") && seen.toolbar.includes("Failed") ? seen : null;
    });
    expect(!panel.toolbar.includes("Stop waiting"), `toolbar ${panel.toolbar}`);
  });

  await check("Stop waiting abandons a sleeping statement", async () => {
    await typeIntoEditor(driver, SLEEPING_STATEMENT);
    await runWithShortcut(driver);
    // Stop only once the statement has started: the backend knows the run by then, so the
    // abandon cannot arrive before it and be answered "no such run".
    await waitFor("the started statement", 20000, async () => {
      const seen = await driver.execute(readPanel);
      return seen.text.includes(SLEEPING_STATEMENT) && seen.text.includes("Running");
    });
    await waitFor("the Stop waiting button", 20000, () =>
      driver.execute(`
        const stop = [...document.querySelectorAll("button")].find((b) => b.textContent === "Stop waiting");
        if (!stop) return false;
        stop.click();
        return true;`),
    );
    const panel = await waitFor("the stopped run", 20000, async () => {
      const seen = await driver.execute(readPanel);
      return seen.text.includes("You stopped waiting.") ? seen : null;
    });
    expect(panel.toolbar.includes("Stopped waiting"), `toolbar ${panel.toolbar}`);
  });
}
