// Real-window checks of closing: text typed in the last moment before the window closes (by the
// page's closeWindow or by the window's own close request) is still there at the next start,
// because the page's unload handlers run before the window goes.

const CONTROL = "\uE009";
const DELETE = "\uE017";
const kTabsKey = "workbench.editor.tabs";

async function pressKeys(driver, keys) {
  await driver.request("POST", `/session/${driver.session}/actions`, {
    actions: [{ type: "key", id: "keyboard", actions: keys }],
  });
  await driver.request("DELETE", `/session/${driver.session}/actions`);
}

/** Replaces the visible editor's text with `text`, typed with real key events. */
export async function typeIntoVisibleEditor(driver, text) {
  // A page just started may not have drawn its editors yet.
  const deadline = Date.now() + 20000;
  for (;;) {
    const shown = await driver.execute(`
      [...document.querySelectorAll('nav[aria-label="Main"] button')]
        .find((b) => b.textContent.trim() === "Explorer")?.click();
      return document.querySelector('[role="tabpanel"]:not([hidden]) .cm-content') !== null;`);
    if (shown) break;
    if (Date.now() > deadline) throw new Error("timed out waiting for the editor");
    await new Promise((r) => setTimeout(r, 100));
  }
  const found = await driver.request("POST", `/session/${driver.session}/element`, {
    using: "css selector",
    value: '[role="tabpanel"]:not([hidden]) .cm-content',
  });
  await driver.request("POST", `/session/${driver.session}/element/${Object.values(found)[0]}/click`, {});
  const tap = (value) => [{ type: "keyDown", value }, { type: "keyUp", value }];
  await pressKeys(driver, [{ type: "keyDown", value: CONTROL }, ...tap("a"), { type: "keyUp", value: CONTROL }, ...tap(DELETE)]);
  await pressKeys(driver, [...text].flatMap(tap));
}

const savedTabs = `return localStorage.getItem(${JSON.stringify(kTabsKey)}) ?? "";`;

async function startWindow(driver, workbench, waitFor) {
  await driver.newSession({
    alwaysMatch: { "webkitgtk:browserOptions": { binary: workbench, args: ["--automation"] } },
  });
  await waitFor("the page", 20000, () => driver.execute("return !!window.__vorlaneNative"));
}

/** Adds the closing checks; each starts a fresh window on the suite's folders and closes it. */
export async function closingWindowChecks({ driver, workbench, check, expect, waitFor, ownProcesses, signalWorkbench, marker }) {
  const second = "SELECT 'typed before the close button'";
  await check("text typed just before the page closed the window is there at the next start", async () => {
    await startWindow(driver, workbench, waitFor);
    try {
      const saved = await driver.execute(savedTabs);
      expect(saved.includes(marker), `saved tabs ${saved}`);
      await typeIntoVisibleEditor(driver, second);
      // The window's own close request (as from its close button or SIGTERM), not the page's.
      signalWorkbench("SIGTERM");
      await waitFor("the program to end", 20000, () => ownProcesses().length === 0);
    } finally {
      await driver.deleteSession().catch(() => {});
    }
  });

  await check("text typed just before the window's close request is there at the next start; a page that does not answer the close cannot keep the program", async () => {
    await startWindow(driver, workbench, waitFor);
    try {
      const saved = await driver.execute(savedTabs);
      expect(saved.includes(second), `saved tabs ${saved}`);
      // A page that never answers the close: the window goes anyway, after its grace time.
      await driver.execute(`
        window.addEventListener("beforeunload", () => { const end = Date.now() + 30000; while (Date.now() < end) {} });
        setTimeout(() => window.webkit.messageHandlers.vorlane.postMessage(JSON.stringify({ kind: 'closeWindow' })), 0);
        return true;`);
      await waitFor("the program to end", 20000, () => ownProcesses(/vorlane-workbench$/).length === 0);
      await waitFor("every process of the run to end", 60000, () => ownProcesses().length === 0);
    } finally {
      await driver.deleteSession().catch(() => {});
    }
  });
}
