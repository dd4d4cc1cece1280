// Real-window checks of the result grid at a million and three million rows: every row can be
// reached and is painted by WebKitGTK, which paints nothing past about 2^24 px of a layer. What
// the screen shows is read from a screenshot, not only from the DOM.
//
// The large results need these hooks in the double's scenario file (VORLANE_DOUBLE_SCENARIO):
//   { "statements": gridScaleScenarioStatements }

import { typeIntoVisibleEditor } from "./closing_window.mjs";
import { decodePng, inkPixels } from "./png.mjs";
import { takeScreenshot } from "./window_ui.mjs";

const MILLION = "SELECT a_million_rows";
const THREE_MILLION = "SELECT three_million_rows";
// Cells of row i, column c read r{i}c{c}.
export const gridScaleScenarioStatements = [
  { sql: MILLION, steps: [{ columns: ["label", "other"] }, { rows: 1_000_000 }] },
  { sql: THREE_MILLION, steps: [{ columns: ["label", "other"] }, { rows: 3_000_000 }] },
];

const CONTROL = "\uE009";
const ENTER = "\uE007";
const END = "\uE010";

async function actions(driver, sources) {
  await driver.request("POST", `/session/${driver.session}/actions`, { actions: sources });
  await driver.request("DELETE", `/session/${driver.session}/actions`);
}
const keys = (driver, list) => actions(driver, [{ type: "key", id: "keyboard", actions: list }]);
const tap = (value) => [{ type: "keyDown", value }, { type: "keyUp", value }];

async function elementId(driver, css) {
  const found = await driver.request("POST", `/session/${driver.session}/element`, { using: "css selector", value: css });
  return Object.values(found)[0];
}

async function clickCell(driver, css, count) {
  const element = await elementId(driver, css);
  const origin = { "element-6066-11e4-a52e-4f735466cecf": element };
  const press = [{ type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }];
  await actions(driver, [
    { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin, x: 0, y: 0 }, ...Array(count).fill(press).flat()] },
  ]);
}

const rowCss = (row) => `[role="grid"] [role="row"][aria-rowindex="${row}"]`;

// The row's first data cell and row number as the page lays them out, and whether both lie
// inside the grid's visible body; null while the row is not rendered.
const rowBoxes = `
  const [css] = arguments;
  const row = document.querySelector(css);
  if (!row) return null;
  const grid = row.closest('[role="grid"]').getBoundingClientRect();
  const cell = row.querySelector('[role="gridcell"]');
  const box = (el) => { const r = el.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
  const c = box(cell), n = box(row.firstElementChild);
  return { cell: c, number: n, text: cell.textContent, numberText: row.firstElementChild.textContent,
           inView: c.y >= grid.y + 26 && c.y + c.height <= grid.y + grid.height, scale: devicePixelRatio };`;

const toolbarText = `return [...document.querySelectorAll('[role="toolbar"]')].map((t) => t.textContent).join(" | ");`;

/** How many pixels of ink WebKitGTK painted in the row's first cell and its row number. */
async function paintedInk(driver, boxes) {
  const image = decodePng(Buffer.from(await takeScreenshot(driver), "base64"));
  const scaled = (b) => ({
    x: Math.round(b.x * boxes.scale) + 1,
    y: Math.round(b.y * boxes.scale) + 1,
    width: Math.round(b.width * boxes.scale) - 2,
    height: Math.round(b.height * boxes.scale) - 2,
  });
  return { cell: inkPixels(image, scaled(boxes.cell)), number: inkPixels(image, scaled(boxes.number)) };
}

async function runLargeResult(driver, waitFor, sql, count) {
  await typeIntoVisibleEditor(driver, sql);
  await keys(driver, [{ type: "keyDown", value: CONTROL }, ...tap(ENTER), { type: "keyUp", value: CONTROL }]);
  const want = `${count.toLocaleString("en")} rows`;
  await waitFor(`the count ${want}`, 240000, async () => (await driver.execute(toolbarText)).includes(want));
}

/** Waits until `row` is rendered in view, and checks that its text and number are painted. */
async function expectRowPainted(driver, { expect, waitFor }, row) {
  const boxes = await waitFor(`row ${row} in view`, 20000, async () => {
    const seen = await driver.execute(rowBoxes, [rowCss(row)]);
    return seen && seen.inView ? seen : null;
  });
  expect(boxes.text === `r${row}c1` && boxes.numberText === String(row), `row ${row} reads ${boxes.text} / ${boxes.numberText}`);
  // Painting follows the layout by a frame or two.
  const ink = await waitFor(`row ${row} painted`, 10000, async () => {
    const seen = await paintedInk(driver, boxes);
    return seen.cell >= 20 && seen.number >= 10 ? seen : null;
  }).catch(async () => paintedInk(driver, boxes));
  expect(ink.cell >= 20 && ink.number >= 10, `row ${row} is blank on the screen (ink ${JSON.stringify(ink)})`);
}

/** Adds the grid's large-result checks through the suite's `check`, on a session already open. */
export async function gridScaleWindowChecks({ driver, check, expect, waitFor }) {
  await check("the last of a million rows is reached with the End key and painted, and opens in the cell viewer", async () => {
    await runLargeResult(driver, waitFor, MILLION, 1_000_000);
    // A click on a cell focuses the grid, as a user would before pressing End.
    await clickCell(driver, `${rowCss(1)} [role="gridcell"]`, 1);
    await keys(driver, tap(END));
    await expectRowPainted(driver, { expect, waitFor }, 1_000_000);
    const height = await driver.execute(`return document.querySelector('[role="grid"]').scrollHeight`);
    expect(height < 2 ** 23, `the grid lays out ${height} px`);

    await clickCell(driver, `${rowCss(1_000_000)} [role="gridcell"]`, 2);
    const viewer = await waitFor("the cell viewer", 10000, () =>
      driver.execute(`
        const close = [...document.querySelectorAll("button")].find((b) => b.getAttribute("aria-label") === "Close cell viewer");
        return close ? close.parentElement.parentElement.textContent : null;`),
    );
    expect(viewer.includes("row 1000000") && viewer.includes("r1000000c1"), `viewer ${viewer}`);
  });

  await check("rows of a three-million-row result past the layer limits are reached by the scroll bar and painted", async () => {
    await runLargeResult(driver, waitFor, THREE_MILLION, 3_000_000);
    // Where dragging the scroll bar would leave it: three quarters down (past the 1,398,100 rows
    // that a full-height layout could reach at all), then the very end.
    const middle = await driver.execute(`
      const grid = document.querySelector('[role="grid"]');
      grid.scrollTop = Math.round((grid.scrollHeight - grid.clientHeight) * 0.75);
      return grid.scrollHeight;`);
    expect(middle < 2 ** 23, `the grid lays out ${middle} px`);
    const first = await waitFor("rows near three quarters", 20000, () =>
      driver.execute(`
        const rows = [...document.querySelectorAll('[role="grid"] [role="row"][aria-rowindex]')].map((r) => Number(r.getAttribute("aria-rowindex")));
        const mid = rows[Math.floor(rows.length / 2)];
        return mid > 2_200_000 ? mid : null;`),
    );
    expect(Math.abs(first - 2_250_000) < 1000, `three quarters down shows row ${first}`);
    await expectRowPainted(driver, { expect, waitFor }, first);

    await driver.execute(`const grid = document.querySelector('[role="grid"]'); grid.scrollTop = grid.scrollHeight; return true;`);
    await expectRowPainted(driver, { expect, waitFor }, 3_000_000);
  });
}
