// The query library view in the real window: its entries come from the caches seeded before the
// program started (catalogue_window.mjs), and an entry's statement opens in a new editor tab.
//   await libraryWindowChecks({ driver, check, expect, waitFor });
import { saveScreenshot, windowUi } from "./window_ui.mjs";

const visibleEditorLines = (driver) =>
  driver.execute("return [...document.querySelectorAll('[role=\"tabpanel\"]:not([hidden]) .cm-line')].map((l) => l.textContent)");

export async function libraryWindowChecks({ driver, check, expect, waitFor }) {
  const ui = windowUi(driver);

  await check("the library view lists the seeded entries and opens one in the editor", async () => {
    await ui.showView("Library");
    await waitFor("the library's entries", 20000, () => ui.exists('[data-view="library"] [data-entry="aws/ec2/list_instances"]'));
    const listed = await ui.texts('[data-view="library"] [data-entry]');
    expect(listed.some((t) => t.startsWith("List EC2 instances")) && listed.some((t) => t.startsWith("List repositories")),
      `listed ${JSON.stringify(listed)}`);
    await ui.click('[data-view="library"] [data-entry="aws/ec2/list_instances"]');
    await waitFor("the entry's document", 20000, () => ui.exists('[data-library-entry="aws/ec2/list_instances"] [data-markdown]'));
    await saveScreenshot(driver, "library-entry");
    const tabsBefore = await driver.execute("return document.querySelectorAll('[role=tab]').length");
    // The entry's own button comes first; the document's SQL box has one of the same name below it.
    await ui.press("Open in editor", '[data-library-entry="aws/ec2/list_instances"]');
    await waitFor("the explorer view", 10000, () => ui.exists('[data-view="explorer"]:not(.hidden)'));
    await waitFor("a new tab", 10000, async () => (await driver.execute("return document.querySelectorAll('[role=tab]').length")) === tabsBefore + 1);
    const lines = await waitFor("the statement in the editor", 10000, async () => {
      const seen = await visibleEditorLines(driver);
      return seen[0]?.startsWith("-- List EC2 instances") ? seen : null;
    });
    expect(JSON.stringify(lines) === JSON.stringify([
      "-- List EC2 instances (query library: aws/ec2/list_instances)",
      "SELECT instance_id",
      "FROM aws.ec2.instances;",
      "",
    ]), `editor ${JSON.stringify(lines)}`);
  });
}
