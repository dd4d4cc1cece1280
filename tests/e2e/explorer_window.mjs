// Explorer and engine settings in the real window, against the engine double: a provider opened
// down to a resource's fields, a template opened in the editor and run, the filter, and a bad engine
// location in Settings that fails the engine until it is cleared again.
//   await explorerWindowChecks({ driver, check, expect, waitFor });

// The W3C element reference key.
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

function session(driver) {
  const base = `/session/${driver.session}`;
  const find = async (css) => (await driver.request("POST", `${base}/element`, { using: "css selector", value: css }))[ELEMENT];
  return {
    find,
    async click(css) {
      await driver.request("POST", `${base}/element/${await find(css)}/click`, {});
    },
    // Erases what the input holds and types `text`, with real key events so React sees them.
    async type(css, text) {
      const id = await find(css);
      const held = await driver.execute("const e = document.querySelector(arguments[0]); e.setSelectionRange(e.value.length, e.value.length); return e.value.length", [css]);
      const keys = "\uE003".repeat(held) + text;
      if (keys !== "") await driver.request("POST", `${base}/element/${id}/value`, { text: keys });
    },
    exists: (css) => driver.execute("return document.querySelector(arguments[0]) !== null", [css]),
    text: (css) => driver.execute("return document.querySelector(arguments[0])?.innerText ?? null", [css]),
  };
}

const row = (id) => `[role=tree] [data-node="${id}"]`;
const channelEvents = (driver, name) =>
  driver.execute(
    "return window.__e2e.messages.filter((m) => m.kind === 'channel' && m.message?.event === arguments[0]).length",
    [name],
  );
const lastEngineStatus = (driver) =>
  driver.execute(
    "return window.__e2e.messages.filter((m) => m.kind === 'event' && m.event === 'engine-status').at(-1)?.payload ?? null",
  );

// The page's replies whose value has every one of `keys`: settings_get answers a SettingsView
// (`settings`, `warning`), settings_save the stored Settings (`enginePath`, `safetyMode`).
const repliesWith = (driver, keys) =>
  driver.execute(
    "return window.__e2e.messages.filter((m) => m.kind === 'reply' && m.ok && m.value !== null && typeof m.value === 'object' && arguments[0].every((k) => k in m.value)).map((m) => m.value)",
    [keys],
  );

export async function explorerWindowChecks({ driver, check, expect, waitFor }) {
  const ui = session(driver);

  await check("the explorer opens a provider down to a resource's fields", async () => {
    await ui.click('nav button[aria-label="Explorer"]');
    await waitFor("the providers", 20000, () => ui.exists(row("p:aws")));
    for (const id of ["p:aws", "s:aws.ec2", "r:aws.ec2.instances", "fg:aws.ec2.instances"]) {
      await ui.click(row(id));
      await waitFor(`the children of ${id}`, 10000, () =>
        driver.execute("return document.querySelector(arguments[0])?.getAttribute('aria-expanded') === 'true' && !document.querySelector(arguments[0] + ' .animate-wb-spin')", [row(id)]),
      );
    }
    await waitFor("the instance fields", 10000, () => ui.exists(row("f:aws.ec2.instances:instance_id")));
  });

  await check("a SELECT template opens in a new editor tab; DESCRIBE EXTENDED opens and runs", async () => {
    const tabCount = () => driver.execute("return document.querySelectorAll('[role=tab]').length");
    const chooseFromMenu = async (item) => {
      await driver.execute("document.querySelector(arguments[0]).focus()", [row("r:aws.ec2.instances")]);
      await ui.click(`${row("r:aws.ec2.instances")} button[aria-haspopup="menu"]`);
      await waitFor("the resource's menu", 5000, () => ui.exists('[role=menu][aria-label="Actions for instances"]'));
      await driver.execute(
        "[...document.querySelectorAll('[role=menuitem]')].find((b) => b.textContent === arguments[0]).click()",
        [item],
      );
    };
    const editorText = () => ui.text('[role="tabpanel"]:not([hidden]) .cm-content');

    let tabs = await tabCount();
    await chooseFromMenu("Generate SELECT");
    await waitFor("the template's tab", 10000, async () => (await tabCount()) > tabs);
    const template = await editorText();
    expect(/^-- aws\.ec2\.instances, method describe_instances \(SELECT\)\./.test(template), `template ${template}`);
    expect(template.includes("FROM aws.ec2.instances"), `template ${template}`);

    tabs = await tabCount();
    const finished = await channelEvents(driver, "statementFinished");
    await chooseFromMenu("DESCRIBE EXTENDED");
    await waitFor("the DESCRIBE tab", 10000, async () => (await tabCount()) > tabs);
    expect((await editorText()).startsWith("DESCRIBE EXTENDED aws.ec2.instances;"), `editor ${await editorText()}`);
    await waitFor("the statement to finish", 20000, async () => (await channelEvents(driver, "statementFinished")) > finished);
  });

  await check("the filter narrows the tree to matching names", async () => {
    await ui.type('input[aria-label="Filter the tree"]', "volu");
    await waitFor("the filtered rows", 10000, async () => {
      const ids = await driver.execute("return [...document.querySelectorAll('[role=tree] [data-node]')].map((r) => r.dataset.node)");
      return ids.join(" ") === "p:aws s:aws.ec2 r:aws.ec2.volumes";
    });
    await ui.type('input[aria-label="Filter the tree"]', "");
  });

  await check("a bad engine location fails the engine; clearing it runs the engine again", async () => {
    const dialog = '[role=dialog][aria-label="Settings"]';
    const saveButton = `[...document.querySelectorAll('${dialog} button')].find((b) => b.textContent === 'Save engine settings')`;
    const save = async (path) => {
      const views = (await repliesWith(driver, ["settings", "warning"])).length;
      const saves = (await repliesWith(driver, ["enginePath", "safetyMode"])).length;
      await ui.click('nav button[aria-label="Settings"]');
      // The fields are refilled when settings_get answers; typing before they show it would be overwritten.
      const view = await waitFor("the stored settings", 10000, async () => (await repliesWith(driver, ["settings", "warning"]))[views]);
      const input = `${dialog} input`;
      await waitFor("the fields to show them", 10000, async () =>
        (await driver.execute("return document.querySelector(arguments[0])?.value ?? null", [input])) === (view.settings.enginePath ?? ""),
      );
      await ui.type(input, path);
      await waitFor("Save to be enabled", 10000, () => driver.execute(`return ${saveButton}?.disabled === false`));
      await driver.execute(`${saveButton}.click()`);
      // The answer comes once the restart it caused has finished.
      await waitFor("the save's answer", 60000, async () => (await repliesWith(driver, ["enginePath", "safetyMode"])).length > saves);
    };
    const closeSettings = async () => {
      await driver.execute("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))");
      await waitFor("the settings to close", 10000, async () => !(await ui.exists(dialog)));
    };
    await save("/nonexistent/vorlane");
    const failed = await waitFor("a failed engine", 30000, async () => {
      const status = await lastEngineStatus(driver);
      return status?.state === "failed" ? status : null;
    });
    expect(typeof failed.error === "string" && failed.error.length > 0, `status ${JSON.stringify(failed)}`);
    await waitFor("the failure on the page", 10000, () =>
      driver.execute("return document.body.innerText.includes(arguments[0])", [failed.error.split("\n")[0]]),
    );
    await closeSettings();
    await save("");
    await waitFor("a running engine", 30000, async () => (await lastEngineStatus(driver))?.state === "running");
    await closeSettings();
    await waitFor("the page to show it running", 10000, () =>
      driver.execute("return document.body.innerText.includes('Engine running') && !document.body.innerText.includes(arguments[0])", [failed.error.split("\n")[0]]),
    );
  });
}
