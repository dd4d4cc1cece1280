// Real-window checks of the explorer view's workspace, with real pointer and key events: the editor
// splitter dragged to the window's bottom and back, eight tabs with the active tab's close button
// inside the strip, typing straight after Ctrl+T, Ctrl+C on a grid cell, and a 10 MB cell opened
// in the cell viewer.
//   await workspaceWindowChecks({ driver, check, expect, waitFor });
// The 10 MB cell needs these statements in the double's scenario file:
//   { "statements": workspaceScenarioStatements }
import { typeIntoVisibleEditor } from "./closing_window.mjs";

export const BIG_CELL_STATEMENT = "SELECT big_cell_for_the_window_test";
const kBigCellBytes = 10 * 1024 * 1024;
export const workspaceScenarioStatements = [
  {
    sql: BIG_CELL_STATEMENT,
    steps: [{ columns: ["doc"] }, { rows: 1, cell_bytes: kBigCellBytes, fill: "lorem ipsum dolor sit amet\n" }],
  },
];

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
const CONTROL = "\uE009";
const ENTER = "\uE007";
const END = "\uE010";
const tap = (value) => [{ type: "keyDown", value }, { type: "keyUp", value }];
const withControl = (key) => [{ type: "keyDown", value: CONTROL }, ...tap(key), { type: "keyUp", value: CONTROL }];

function input(driver) {
  const base = `/session/${driver.session}`;
  const perform = async (actions) => {
    await driver.request("POST", `${base}/actions`, { actions });
    await driver.request("DELETE", `${base}/actions`);
  };
  const find = async (using, value) => (await driver.request("POST", `${base}/element`, { using, value }))[ELEMENT];
  const mouse = (actions) => perform([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }]);
  const at = (element) => ({ type: "pointerMove", origin: { [ELEMENT]: element }, x: 0, y: 0 });
  return {
    find,
    keys: (keys) => perform([{ type: "key", id: "keyboard", actions: keys }]),
    type: (text) => perform([{ type: "key", id: "keyboard", actions: [...text].flatMap(tap) }]),
    click: async (element) => mouse([at(element), { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }]),
    doubleClick: async (element) =>
      mouse([at(element), ...[0, 1].flatMap(() => [{ type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }])]),
    // Presses on the element's centre, moves to (x, y) in the window, and lets go.
    dragTo: async (element, x, y) =>
      mouse([
        at(element),
        { type: "pointerDown", button: 0 },
        { type: "pointerMove", origin: "viewport", x: Math.round(x), y: Math.round(y), duration: 200 },
        { type: "pointerUp", button: 0 },
      ]),
  };
}

const showExplorer = `
  [...document.querySelectorAll('nav[aria-label="Main"] button')].find((b) => b.textContent.trim() === "Explorer").click();
  return true;`;
// The results pane under the editor splitter and the splitter's own centre.
const readPanes = `
  const splitter = document.querySelector('[role="separator"][aria-label="Resize editor"]');
  const results = splitter.nextElementSibling.getBoundingClientRect();
  const bar = splitter.getBoundingClientRect();
  return { height: Math.round(results.height), bottom: Math.round(results.bottom), window: window.innerHeight,
           splitterX: bar.left + bar.width / 2, splitterY: bar.top + bar.height / 2 };`;
const kStrip = '[role="tablist"][aria-label="Editor tabs"]';
// Whether the active tab's close button and the New tab button lie inside the strip's visible box.
const readStrip = `
  const strip = document.querySelector('${kStrip}');
  const box = strip.getBoundingClientRect();
  const inside = (el) => { const r = el.getBoundingClientRect(); return r.left >= box.left - 0.5 && r.right <= box.right + 0.5; };
  const close = strip.querySelector('[aria-selected="true"] + button');
  return { tabs: strip.querySelectorAll('[role="tab"]').length, overflows: strip.scrollWidth > strip.clientWidth,
           closeInside: inside(close), newTabInside: inside(strip.querySelector('button[aria-label="New tab"]')) };`;
const activeEditorText = `return document.querySelector('[role="tabpanel"]:not([hidden]) .cm-content').innerText;`;

export async function workspaceWindowChecks({ driver, check, expect, waitFor }) {
  const ui = input(driver);
  // Drags the editor splitter up until the results have room for a few rows.
  const roomForResults = () =>
    waitFor("room for the results", 20000, async () => {
      const panes = await driver.execute(readPanes);
      if (panes.height >= 300) return true;
      await ui.dragTo(await ui.find("css selector", '[aria-label="Resize editor"]'), panes.splitterX, panes.splitterY - (320 - panes.height));
      return false;
    });

  await check("the editor splitter dragged to the window's bottom leaves the results in view and drags back", async () => {
    await driver.execute(showExplorer);
    const before = await driver.execute(readPanes);
    await ui.dragTo(await ui.find("css selector", '[aria-label="Resize editor"]'), before.splitterX, before.window - 2);
    const down = await driver.execute(readPanes);
    expect(down.height >= 96 && down.bottom <= down.window, `results after the drag ${JSON.stringify(down)}`);
    await ui.dragTo(await ui.find("css selector", '[aria-label="Resize editor"]'), down.splitterX, down.splitterY - 200);
    const back = await driver.execute(readPanes);
    expect(Math.abs(back.height - (down.height + 200)) <= 1, `results after dragging back ${JSON.stringify(back)}`);
    // Dragged down again, then the window made as small as it may be: the results stay in view.
    await ui.dragTo(await ui.find("css selector", '[aria-label="Resize editor"]'), back.splitterX, back.window - 2);
    const rect = await driver.request("GET", `/session/${driver.session}/window/rect`);
    await driver.request("POST", `/session/${driver.session}/window/rect`, { width: 960, height: 600 });
    try {
      const small = await waitFor("the smaller window", 10000, async () => {
        const seen = await driver.execute(readPanes);
        return seen.window < back.window ? seen : null;
      });
      const settled = await waitFor("the panes to fit", 10000, async () => {
        const seen = await driver.execute(readPanes);
        return seen.height >= 96 && seen.bottom <= seen.window ? seen : null;
      }).catch(() => small);
      expect(settled.height >= 96 && settled.bottom <= settled.window, `results in the smaller window ${JSON.stringify(settled)}`);
    } finally {
      await driver.request("POST", `/session/${driver.session}/window/rect`, { width: rect.width, height: rect.height });
    }
  });

  await check("with eight tabs the active tab's close button and New tab stay inside the strip", async () => {
    await driver.execute(showExplorer);
    let strip = await driver.execute(readStrip);
    while (strip.tabs < 8 || !strip.overflows) {
      await ui.keys(withControl("t"));
      strip = await waitFor("the new tab", 5000, async () => {
        const seen = await driver.execute(readStrip);
        return seen.tabs > strip.tabs ? seen : null;
      });
    }
    expect(strip.closeInside && strip.newTabInside, `strip ${JSON.stringify(strip)}`);
  });

  await check("typing straight after Ctrl+T lands in the new tab", async () => {
    await driver.execute(showExplorer);
    const tabs = (await driver.execute(readStrip)).tabs;
    await ui.keys(withControl("t"));
    await ui.type("SELECT 'typed at once'");
    const text = await driver.execute(activeEditorText);
    expect((await driver.execute(readStrip)).tabs === tabs + 1, "no new tab");
    expect(text.split("\n")[0] === "SELECT 'typed at once'", `the new tab holds ${JSON.stringify(text)}`);
  });

  await check("Ctrl+C on a grid cell puts the cell's text on the clipboard", async () => {
    await typeIntoVisibleEditor(driver, "SELECT name, state FROM aws.ec2.instances ORDER BY name");
    await roomForResults();
    await ui.keys(withControl(ENTER));
    const cellPath = "//*[@role='gridcell' and text()='db-primary']";
    await waitFor("the rows", 20000, () => driver.execute(
      "return document.evaluate(arguments[0], document, null, 9, null).singleNodeValue !== null", [cellPath]));
    await ui.click(await ui.find("xpath", cellPath));
    await ui.keys(withControl("c"));
    // What the clipboard holds, as the user would see it: pasted into a new tab.
    await ui.keys(withControl("t"));
    await ui.keys(withControl("v"));
    const pasted = await waitFor("the paste", 10000, async () => (await driver.execute(activeEditorText)).trim() || null);
    expect(pasted === "db-primary", `pasted ${JSON.stringify(pasted)}`);
  });

  await check("a 10 MB cell opens in the viewer with a bounded amount of text, and the page goes on answering", async () => {
    await typeIntoVisibleEditor(driver, BIG_CELL_STATEMENT);
    await roomForResults();
    await ui.keys(withControl(ENTER));
    let panel = "";
    await waitFor("the big row", 60000, async () => {
      panel = await driver.execute(
        "return [...document.querySelectorAll('[role=\"toolbar\"]')].find((t) => t.querySelector('[role=\"tab\"]'))?.parentElement.textContent.slice(0, 300) ?? ''");
      return /(^|\D)1 row, /.test(panel);
    }).catch((error) => {
      throw new Error(`${error.message}; the results panel reads ${JSON.stringify(panel)}`);
    });
    await ui.doubleClick(await ui.find("css selector", '[role="grid"] [role="gridcell"]'));
    const viewer = await waitFor("the viewer", 30000, () => driver.execute(`
      const pre = document.querySelector("pre.selectable");
      return pre ? { shown: pre.textContent.length, page: document.body.textContent.length,
                     note: document.querySelector('[role="note"]')?.textContent ?? null } : null;`));
    expect(viewer.shown === 100000 && viewer.page < 200000, `text in the page ${JSON.stringify(viewer)}`);
    expect(viewer.note === "Showing the first 100,000 characters of 10,485,760. Copy value copies all of it.",
      `note ${viewer.note}`);
    // The page answers: the whole value goes through the real clipboard, and typing still works.
    await ui.click(await ui.find("css selector", 'button[aria-label="Copy value"]'));
    await waitFor("the copied mark", 30000, () =>
      driver.execute(`return document.querySelector('button[aria-label="Copy value"] .text-ok') !== null`));
    await typeIntoVisibleEditor(driver, "SELECT 'still answering'");
    await ui.keys([...tap(END)]);
    const text = await driver.execute(activeEditorText);
    expect(text.trim() === "SELECT 'still answering'", `editor ${JSON.stringify(text)}`);
  });
}
