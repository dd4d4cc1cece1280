import { afterEach, describe, expect, test } from "vitest";
import { openApp, type OpenedApp } from "./support/browser";

// The explorer on the built bundle in Chromium, over the fake backend: a provider opened down to a
// resource's fields, a template opened in a new editor tab, the filter, go-to, and the settings
// dialog's save.

let app: OpenedApp | null = null;
afterEach(async () => {
  await app?.close();
  app = null;
});

function scriptRegistry(fake: import("../src/backend/fakeClient").FakeBackend) {
  fake.reply("explorer_providers", [
    { name: "github", version: "v1.0.0" },
    { name: "aws", version: "v1.0.0" },
  ]);
  fake.reply("explorer_registry", [{ name: "aws", version: "v1.1.0" }]);
  fake.handle("explorer_services", (args) =>
    args.provider === "aws"
      ? [
          { name: "ec2", id: "", title: "Elastic Compute Cloud", description: "Virtual machines" },
          { name: "s3", id: "", title: "S3", description: "" },
        ]
      : [{ name: "repos", id: "", title: "", description: "" }],
  );
  fake.handle("explorer_resources", (args) =>
    args.service === "ec2"
      ? [{ name: "instances", id: "", description: "" }]
      : args.service === "s3"
        ? [{ name: "buckets", id: "", description: "" }]
        : [{ name: "repositories", id: "", description: "" }],
  );
  fake.reply("explorer_fields", [
    { name: "instance_id", type: "string", description: "" },
    { name: "cpu_count", type: "integer", description: "" },
  ]);
  fake.reply("explorer_methods", [{ name: "describe_instances", sqlVerb: "select", requiredParams: ["region"], description: "" }]);
  fake.reply("explorer_method_fields", [
    { name: "region", type: "string", paramType: "input_required", shape: "", description: "" },
    { name: "instance_id", type: "string", paramType: "output", shape: "", description: "" },
  ]);
}

async function openExplorer() {
  const opened = await openApp({ setup: scriptRegistry });
  await opened.page.getByRole("button", { name: "Explorer" }).first().click();
  await opened.page.locator('[data-node="p:aws"]').waitFor();
  return opened;
}

const rowIds = (opened: OpenedApp) =>
  opened.page.locator("[role=tree] [data-node]").evaluateAll((rows) => rows.map((r) => (r as HTMLElement).dataset.node));

describe("explorer", () => {
  test("a provider opens down to a resource's fields, and a template opens in a new editor tab", async () => {
    app = await openExplorer();
    const { page } = app;
    for (const id of ["p:aws", "s:aws.ec2", "r:aws.ec2.instances", "fg:aws.ec2.instances"]) {
      await page.locator(`[data-node="${id}"]`).click();
    }
    await page.locator('[data-node="f:aws.ec2.instances:cpu_count"]').waitFor();
    expect(await page.locator('[data-node="p:aws"]').innerText()).toContain("UPDATE");
    await app.screenshot("explorer-fields");

    const tabsBefore = await page.getByRole("tab").count();
    await page.locator('[data-node="r:aws.ec2.instances"]').click({ button: "right" });
    await page.getByRole("menuitem", { name: "Generate SELECT" }).click();
    await page.waitForFunction((n) => document.querySelectorAll("[role=tab]").length > n, tabsBefore);
    const editor = page.locator('[role="tabpanel"]:not([hidden]) .cm-content');
    await expect(editor.innerText()).resolves.toContain("FROM aws.ec2.instances");
    expect(await editor.innerText()).toContain("WHERE region = '<region>';");
    await app.screenshot("explorer-template");
    expect(app.errors).toEqual([]);
  });

  test("the filter narrows the tree, reads resources on Enter, and Escape restores it", async () => {
    app = await openExplorer();
    const { page } = app;
    const filter = page.getByLabel("Filter the tree");
    await filter.fill("buck");
    await page.getByText("Resources are searched in opened services. Enter reads the other 3.").waitFor();
    await filter.press("Enter");
    await page.locator('[data-node="r:aws.s3.buckets"]').waitFor();
    await page.getByRole("status").filter({ hasText: "Reading resources" }).waitFor({ state: "detached" });
    expect(await rowIds(app)).toEqual(["p:aws", "s:aws.s3", "r:aws.s3.buckets"]);
    expect(await page.locator('[data-node="r:aws.s3.buckets"] mark').innerText()).toBe("buck");
    await app.screenshot("explorer-filter");
    await filter.press("Escape");
    await page.waitForFunction(() => document.querySelectorAll("[role=tree] [data-node]").length === 2);
    expect(app.errors).toEqual([]);
  });

  test("go-to selects and focuses the resource", async () => {
    app = await openExplorer();
    const { page } = app;
    await page.getByRole("button", { name: "Go to resource (Ctrl+P)" }).click();
    const box = page.getByRole("textbox", { name: "Go to resource" });
    await box.fill("aws.ec2.instances");
    await box.press("Enter");
    await page.waitForFunction(() => (document.activeElement as HTMLElement | null)?.dataset.node === "r:aws.ec2.instances");
    expect(await page.locator('[data-node="r:aws.ec2.instances"]').getAttribute("aria-selected")).toBe("true");
  });
});

describe("settings", () => {
  test("a changed engine path is saved; Escape closes the dialog", async () => {
    app = await openApp({
      setup: (fake, data) => {
        const view = data.fakeSettingsView();
        fake.reply("settings_get", { ...view, settings: { ...view.settings, enginePath: "/usr/bin/vorlane" } });
      },
    });
    const { page } = app;
    await page.keyboard.press("Control+,");
    const dialog = page.getByRole("dialog", { name: "Settings" });
    await dialog.waitFor();
    // Typing before the stored settings show would be overwritten by them.
    const location = dialog.getByLabel("vorlane location");
    await page.waitForFunction(() => document.querySelector<HTMLInputElement>("[role=dialog] input")?.value === "/usr/bin/vorlane");
    const save = dialog.getByRole("button", { name: "Save engine settings" });
    expect(await save.isDisabled()).toBe(true);
    await location.fill("/opt/vorlane/bin/vorlane");
    expect(await save.isDisabled()).toBe(false);
    await app.screenshot("settings-engine");
    await save.click();
    await page.waitForFunction(() => window.__vorlaneFake!.callsOf("settings_save").length === 1);
    const sent = await page.evaluate(() => window.__vorlaneFake!.callsOf("settings_save")[0].args.settings);
    expect(sent).toMatchObject({ enginePath: "/opt/vorlane/bin/vorlane", envFile: null, approot: null });
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    expect(app.errors).toEqual([]);
  });
});
