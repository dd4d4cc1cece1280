// Small helpers for driving the page's own controls in the real window: elements found by CSS or
// by their label or text, clicked and typed into through WebDriver, so the page sees real events.

import { mkdirSync, writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
const ARTIFACTS = fileURLToPath(new URL("../../test-artifacts/e2e-window/", import.meta.url));

// Where GL would run in software the window draws the page without compositing, and there
// WebKitGTK answers a screenshot only after its next paint: a page at rest would never answer. A
// pixel in the bottom right corner changes its shade each frame while the screenshot is taken.
const keepPainting = `
  let pixel = document.getElementById("e2e-screenshot-pixel");
  if (!pixel) {
    pixel = document.createElement("div");
    pixel.id = "e2e-screenshot-pixel";
    pixel.style = "position:fixed;right:0;bottom:0;width:1px;height:1px;pointer-events:none;z-index:2147483647";
    document.body.appendChild(pixel);
  }
  let dark = false;
  const step = () => {
    if (!pixel.isConnected) return;
    dark = !dark;
    pixel.style.background = dark ? "rgba(0,0,0,0.02)" : "rgba(0,0,0,0.01)";
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
  return true;`;

/** The window as a base64 PNG, as WebDriver captures it. */
export async function takeScreenshot(driver) {
  await driver.execute(keepPainting);
  try {
    return await driver.request("GET", `/session/${driver.session}/screenshot`);
  } finally {
    await driver.execute('document.getElementById("e2e-screenshot-pixel")?.remove(); return true;').catch(() => undefined);
  }
}

/** Saves what the window shows as test-artifacts/e2e-window/<name>.png. */
export async function saveScreenshot(driver, name) {
  // Lets the page paint what the check has just seen before the window is captured.
  await driver.executeAsync("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 100)));");
  const png = await takeScreenshot(driver);
  mkdirSync(ARTIFACTS, { recursive: true });
  writeFileSync(`${ARTIFACTS}${name}.png`, Buffer.from(png, "base64"));
}
export const ENTER = "\uE007";
const BACKSPACE = "\uE003";

export function windowUi(driver) {
  const base = `/session/${driver.session}`;
  const element = async (script, args) => {
    const found = await driver.execute(script, args);
    if (!found || !found[ELEMENT]) throw new Error(`no element for ${JSON.stringify(args)}`);
    return found[ELEMENT];
  };
  const byCss = (css) => element("return document.querySelector(arguments[0])", [css]);
  // A visible button whose accessible name (aria-label, else its text) is `name`, inside `scope`.
  const byName = (name, scope = "body") =>
    element(
      `const scope = document.querySelector(arguments[1]);
       return [...scope.querySelectorAll("button")].find((b) => b.offsetParent !== null &&
         ((b.getAttribute("aria-label") ?? b.textContent.trim()) === arguments[0])) ?? null;`,
      [name, scope],
    );
  // The visible control tied to the label whose text is `label`, inside `scope`.
  const byLabel = (label, scope = "body") =>
    element(
      `const scope = document.querySelector(arguments[1]);
       const l = [...scope.querySelectorAll("label")].find((x) => x.offsetParent !== null && x.textContent.trim() === arguments[0]);
       return l ? (l.control ?? null) : null;`,
      [label, scope],
    );
  const clickElement = (id) => driver.request("POST", `${base}/element/${id}/click`, {});
  const typeInto = async (id, text) => {
    const held = await driver.execute(`const e = arguments[0]; e.focus(); e.setSelectionRange?.(e.value.length, e.value.length); return e.value.length;`, [{ [ELEMENT]: id }]);
    const keys = BACKSPACE.repeat(held) + text;
    if (keys !== "") await driver.request("POST", `${base}/element/${id}/value`, { text: keys });
  };
  return {
    exists: (css) => driver.execute("return document.querySelector(arguments[0]) !== null", [css]),
    text: (css) => driver.execute("return document.querySelector(arguments[0])?.innerText ?? null", [css]),
    texts: (css) => driver.execute("return [...document.querySelectorAll(arguments[0])].map((e) => e.innerText.trim())", [css]),
    click: async (css) => clickElement(await byCss(css)),
    press: async (name, scope) => clickElement(await byName(name, scope)),
    // Clicks the first visible element matching `css` whose text is `text`.
    clickText: async (css, text) =>
      clickElement(await element(`return [...document.querySelectorAll(arguments[0])].find((e) => e.offsetParent !== null && e.textContent.trim() === arguments[1]) ?? null`, [css, text])),
    type: async (css, text) => typeInto(await byCss(css), text),
    fill: async (label, text, scope) => typeInto(await byLabel(label, scope), text),
    // Chooses an option of a drop-down by its value, as a person choosing it would (a change event).
    choose: async (label, value, scope) => {
      const id = await byLabel(label, scope);
      await driver.execute(
        `const select = arguments[0];
         select.value = arguments[1];
         select.dispatchEvent(new Event("change", { bubbles: true }));
         return select.value;`,
        [{ [ELEMENT]: id }, value],
      );
    },
    showView: (name) =>
      driver.execute(
        `[...document.querySelectorAll('nav[aria-label="Main"] button')].find((b) => b.getAttribute("aria-label") === arguments[0]).click(); return true;`,
        [name],
      ),
  };
}
