import { afterEach, describe, expect, test } from "vitest";
import { openApp, withFake, type OpenedApp } from "./support/browser";

// The query library and the activity views in Chromium on the fake backend, in both themes.

let app: OpenedApp | null = null;
afterEach(async () => {
  await app?.close();
  app = null;
});

const entry = (id: string, title: string, providers: string[], tags: string[], more: Record<string, unknown> = {}) => ({
  id,
  title,
  description: `${title}, with the columns that matter.`,
  providers,
  services: [],
  tags,
  keywords: [],
  intentKeywords: [],
  mutation: false,
  verb: "select",
  status: "stable",
  requiredParams: [],
  ...more,
});

const library = {
  index: {
    buildId: "b1",
    fromCache: true,
    entries: [
      entry("aws/s3/public-buckets", "Public S3 buckets", ["aws"], ["security"], { requiredParams: ["region"] }),
      entry("aws/ec2/idle", "Idle EC2 instances", ["aws"], ["analytics"]),
      entry("github/repos/stale", "Stale repositories", ["github"], ["inventory"], { mutation: true, status: "preview" }),
      entry("okta/users/inactive", "Inactive Okta users", ["okta"], ["security"]),
      entry("aws/iam/keys", "Old IAM access keys", ["aws"], ["compliance"]),
    ],
  },
  document: {
    id: "aws/s3/public-buckets",
    markdown:
      "## What it finds\n\nBuckets whose policy or ACL lets **anyone** read them.\n\n## Query\n\n```sql\nSELECT name, region\nFROM aws.s3.buckets\nWHERE region = '{{ region }}' AND is_public = true;\n```\n\n| column | meaning |\n|---|---|\n| name | the bucket |\n| region | where it lives |",
    statement: "SELECT name, region\nFROM aws.s3.buckets\nWHERE region = '{{ region }}' AND is_public = true;",
  },
};

describe.each(["light", "dark"] as const)("library and activity in the %s theme", (theme) => {
  test("the library lists by use case, opens an entry and puts its statement in a new tab", async () => {
    app = await openApp({
      storage: { "workbench.theme": theme },
      setupArg: library,
      setup: (fake, _data, arg) => {
        const { index, document } = arg as typeof library;
        fake.reply("library_index", index);
        fake.reply("library_document", document);
        fake.reply("explorer_providers", [{ name: "aws", version: "v25.03" }, { name: "github", version: "v24.11" }]);
      },
    });
    const { page } = app;
    await page.getByRole("button", { name: "Library" }).click();
    await page.getByRole("group", { name: "Security" }).waitFor();
    await expect(page.locator('[data-library] [role="status"]').innerText()).resolves.toBe("4 of 5");
    await page.getByText("The library could not be reached. This is the copy kept from an earlier time.").waitFor();
    await page.getByText("Public S3 buckets").click();
    await page.getByRole("heading", { name: "What it finds" }).waitFor();
    await app.screenshot(`library-${theme}`);
    await page.getByRole("checkbox", { name: "Installed providers only" }).uncheck();
    await page.getByRole("textbox", { name: "Search the library" }).fill("okta");
    await page.getByText("Inactive Okta users").click();
    await page.getByRole("button", { name: "Add provider" }).waitFor();
    await app.screenshot(`library-missing-provider-${theme}`);
    await page.getByRole("textbox", { name: "Search the library" }).press("Escape");
    await page.getByText("Public S3 buckets").click();
    await page.getByRole("heading", { name: "What it finds" }).waitFor();
    await page.locator("[data-library-entry]").getByRole("button", { name: "Open in editor" }).first().click();
    await page.locator('[data-view="explorer"]:not(.hidden)').waitFor();
    // The editor's lines, the last (empty) one after the statement's final line feed.
    const lines = await page.locator('[role="tabpanel"]:not([hidden]) .cm-line').allInnerTexts();
    expect(lines.map((l) => l.replace(/\n$/, ""))).toEqual([
      "-- Public S3 buckets (query library: aws/s3/public-buckets)",
      "-- Replace each {{name}} before running: region.",
      "SELECT name, region",
      "FROM aws.s3.buckets",
      "WHERE region = '{{ region }}' AND is_public = true;",
      "",
    ]);
    expect(app.errors).toEqual([]);
  });

  test("the activity merges both channels, filters, exports and reloads after a run", async () => {
    const today = new Date();
    today.setHours(9, 30, 0, 0);
    const t = today.getTime();
    app = await openApp({
      storage: { "workbench.theme": theme },
      setupArg: { t },
      setup: (fake, _data, arg) => {
        const { t: now } = arg as { t: number };
        const iso = (ms: number) => new Date(ms).toISOString();
        fake.reply("activity_list", {
          operator: [
            { timestampMs: now - 86_400_000, sql: "SELECT name, region FROM aws.s3.buckets", outcome: "ok", rows: 12840, elapsedMs: 2310, error: null },
            { timestampMs: now + 60_000, sql: "SELECT * FROM aws.ec2.instances WHERE", outcome: "error", rows: null, elapsedMs: 12, error: "syntax error at end of input" },
            { timestampMs: now + 120_000, sql: "SELECT slow_thing FROM okta.users.users", outcome: "abandoned", rows: null, elapsedMs: 0, error: null },
          ],
          agent: [
            { timestamp: iso(now + 30_000), tool: "list_providers", mode: "safe", decision: "allow", queryClass: "", sql: null, durationMs: 84, error: null },
            { timestamp: iso(now + 90_000), tool: "run_mutation_query", mode: "safe", decision: "needs_approval_declined", queryClass: "delete", sql: "DELETE FROM github.repos.repositories WHERE archived = true", durationMs: 4100, error: null },
            { timestamp: iso(now + 150_000), tool: "run_select_query", mode: "read_only", decision: "allow", queryClass: "select", sql: "SELECT * FROM aws.iam.users", durationMs: 640, error: "provider answered 403 AccessDenied" },
          ],
        });
        fake.reply("save_text_file", "/home/user/vorlane-activity.jsonl");
      },
    });
    const { page } = app;
    await page.getByRole("button", { name: "Activity" }).click();
    const rows = page.locator("[data-activity-row]");
    await rows.first().waitFor();
    expect(await rows.count()).toBe(6);
    await expect(rows.first().innerText()).resolves.toContain("Ran, with an error");
    await app.screenshot(`activity-${theme}`);
    await page.getByLabel("Run by").selectOption("agent");
    await page.getByLabel("Outcome").selectOption("declined");
    await expect(page.locator('[data-activity] [role="status"]').innerText()).resolves.toBe("1 of 6");
    await page.getByRole("button", { name: "Export what is listed as JSONL" }).click();
    await page.getByText("Saved /home/user/vorlane-activity.jsonl").waitFor();
    const exported = await withFake(page, (fake) => fake.callsOf("save_text_file")[0].args.contents as string);
    expect(exported.trim().split("\n").map((line) => JSON.parse(line).outcome)).toEqual(["declined"]);
    await page.getByRole("button", { name: "Clear" }).click();
    const loads = await withFake(page, (fake) => fake.callsOf("activity_list").length);
    // A statement run ends: the list reloads by itself.
    await page.getByRole("button", { name: "Explorer" }).first().click();
    await page.locator('[role="tabpanel"]:not([hidden]) .cm-content').click();
    await page.keyboard.insertText("SELECT 1");
    await page.keyboard.press("Control+Enter");
    await expect.poll(() => withFake(page, (fake) => fake.callsOf("activity_list").length)).toBe(loads + 1);
    expect(app.errors).toEqual([]);
  });
});
