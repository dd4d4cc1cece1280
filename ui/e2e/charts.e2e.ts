import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterEach, describe, expect, test } from "vitest";
import { galleryCases } from "./app/galleryCases";
import { ARTIFACTS, openApp, type OpenedApp } from "./support/browser";

// Every chart kind of the chat, in both themes, through the e2e bundle's chart gallery. Each case
// is photographed to test-artifacts/ui-e2e/chart-<case>-<theme>.png, and the drawn labels are
// checked: no two texts of a chart overlap and none leaves its card.

let app: OpenedApp | null = null;
afterEach(async () => {
  await app?.close();
  app = null;
});

const THEMES = ["light", "dark"] as const;

async function openGallery(theme: (typeof THEMES)[number]) {
  const opened = await openApp({ path: `?harness=charts&theme=${theme}`, readySelector: "[data-case=writing] [data-chart-block]", viewport: { width: 900, height: 900 } });
  await opened.page.locator("[data-case=pie] svg[role=img]").waitFor();
  return opened;
}

interface Box {
  text: string;
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/** Returns, for one case, the chart's text boxes and the card's box, in page pixels. */
function labelBoxes(page: Page, name: string) {
  return page.evaluate((caseName) => {
    const section = document.querySelector(`[data-case="${caseName}"]`)!;
    const card = section.querySelector("[data-result-card]") ?? section.querySelector("[data-chart-block]")!;
    const box = (element: Element) => {
      const r = element.getBoundingClientRect();
      return { text: element.textContent ?? "", left: r.left, right: r.right, top: r.top, bottom: r.bottom };
    };
    const texts = [...section.querySelectorAll("svg text")].map(box);
    const html = [...section.querySelectorAll("[data-chart-legend] > span, [data-pie-table] span, [data-result-card] > div:first-child > *")].map(box);
    return { card: box(card), texts, html };
  }, name);
}

// A text's box runs from the font's ascent to its descent, a few pixels beyond the glyphs of digits
// and capitals; 2 px off the top and bottom keeps the check to what the eye sees.
const overlaps = (a: Box, b: Box) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top + 2 < b.bottom - 2 && b.top + 2 < a.bottom - 2;
const inside = (inner: Box, outer: Box) =>
  inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5 && inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5;

describe.each(THEMES)("charts in the %s theme", (theme) => {
  test("every chart kind is drawn with its labels apart and inside its card", async () => {
    app = await openGallery(theme);
    const { page } = app;
    await mkdir(ARTIFACTS, { recursive: true });
    for (const { name } of galleryCases) {
      const section = page.locator(`[data-case="${name}"]`);
      await section.scrollIntoViewIfNeeded();
      await section.screenshot({ path: join(ARTIFACTS, `chart-${name}-${theme}.png`) });
      const { card, texts, html } = await labelBoxes(page, name);
      for (const label of [...texts, ...html]) expect(inside(label, card), `${name}: "${label.text}" leaves the card`).toBe(true);
      for (let i = 0; i < texts.length; i++) {
        for (let j = i + 1; j < texts.length; j++) {
          expect(overlaps(texts[i], texts[j]), `${name}: "${texts[i].text}" overlaps "${texts[j].text}"`).toBe(false);
        }
      }
    }
    expect(app.errors).toEqual([]);
  });

  test("the series colours and the card follow the theme", async () => {
    app = await openGallery(theme);
    const fill = await app.page.locator("[data-case=bar-grouped] svg[role=img] path").first().evaluate((path) => getComputedStyle(path).fill);
    const surface = await app.page.locator("[data-case=bar-grouped] [data-result-card]").evaluate((card) => getComputedStyle(card).backgroundColor);
    expect(fill).toBe(theme === "dark" ? "rgb(63, 130, 196)" : "rgb(22, 89, 154)");
    expect(surface).toBe(theme === "dark" ? "rgb(22, 27, 34)" : "rgb(255, 255, 255)");
  });
});

describe("reading values", () => {
  test("the arrow keys read a line chart's points in a tooltip that stays inside the chart", async () => {
    app = await openGallery("light");
    const { page } = app;
    const chart = page.locator("[data-case=line] [role=group][tabindex]");
    await chart.focus();
    for (let i = 0; i < 3; i++) await page.keyboard.press("ArrowRight");
    const tooltip = chart.getByRole("status");
    await expect(tooltip.innerText()).resolves.toMatch(/^2024-07-03\n\d+\nopened\n\d+\nclosed$/);
    await page.locator("[data-case=line]").screenshot({ path: join(ARTIFACTS, "chart-line-keyboard-light.png") });
    for (let i = 0; i < 95; i++) await page.keyboard.press("ArrowRight");
    await expect(tooltip.innerText()).resolves.toContain("2024-09-30");
    const [tip, box] = await Promise.all([tooltip.boundingBox(), chart.boundingBox()]);
    expect(tip!.x).toBeGreaterThanOrEqual(box!.x);
    expect(tip!.x + tip!.width).toBeLessThanOrEqual(box!.x + box!.width + 0.5);
    await page.keyboard.press("Escape");
    await expect(tooltip.count()).resolves.toBe(0);
  });

  test("the pointer over a bar chart marks its band and shows the month's values", async () => {
    app = await openGallery("dark");
    const { page } = app;
    const plot = page.locator("[data-case=bar-grouped] svg[role=img] rect[fill=transparent]");
    await plot.scrollIntoViewIfNeeded();
    const box = (await plot.boundingBox())!;
    await page.mouse.move(box.x + box.width * (2.5 / 12), box.y + box.height / 2);
    const tooltip = page.locator("[data-case=bar-grouped] [role=status]");
    await expect(tooltip.innerText()).resolves.toMatch(/^2024-03\n[\d,.]+\ncompute\n[\d,.]+\nstorage\n[\d,.]+\nnetwork$/);
    await page.locator("[data-case=bar-grouped]").screenshot({ path: join(ARTIFACTS, "chart-bar-hover-dark.png") });
  });
});
