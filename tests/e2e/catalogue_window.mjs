// Provider icons and the query library in the real window, with no network: the caches seeded
// before the program starts (some files fresh, some stale) answer, and the engine's own provider
// gets the built-in mark.
//   seedCatalogueCaches(cacheHome) before the start; then
//   await catalogueWindowChecks({ driver, check, expect, waitFor });
import { mkdirSync, utimesSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { invoke } from "./page_probe.mjs";

// Two distinct 1 x 1 PNG pictures.
const kAwsPng = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4P5PhPwAGywKYdXfpmQAAAABJRU5ErkJggg==", "base64");
const kGithubPng = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGOQEBf/DwAB1wFGzEhFzAAAAABJRU5ErkJggg==", "base64");
const dataUrl = (png) => `data:image/png;base64,${png.toString("base64")}`;

const kCatalogue = [{
  id: "test", name: "Test", providers: [
    { name: "Amazon Web Services (cached)", href: "https://aws-provider.vorlane.io/", icon: "/img/providers/aws/aws.png" },
    { name: "GitHub (cached)", href: "https://github-provider.vorlane.io/", icon: "/img/providers/github/github.png", invertOnDark: true },
  ],
}];

const kIndex = {
  build_id: "seeded-build",
  entries: [
    { id: "aws/ec2/list_instances", title: "List EC2 instances", providers: ["aws"], intent_keywords: ["list"] },
    { id: "github/repos/list", title: "List repositories", providers: ["github"] },
    { id: "Not/An/Id", title: "dropped by the id rule" },
  ],
};

const kFreshDocument = "---\ntitle: fresh\n---\n\n# List EC2 instances\n\n## Query\n\n```sql\nSELECT instance_id\nFROM aws.ec2.instances;\n```\n";
const kStaleDocument = "# List repositories\n\n```sql\nSELECT name FROM github.repos.repositories;\n```\n";

function write(path, content, ageSeconds) {
  mkdirSync(join(path, ".."), { recursive: true });
  writeFileSync(path, content);
  const when = new Date(Date.now() - ageSeconds * 1000);
  utimesSync(path, when, when);
}

const kDay = 86400;

// Seeds the caches under `cacheHome` (XDG_CACHE_HOME): a fresh catalogue, a fresh and a stale
// icon, a fresh index and a fresh and a stale document.
export function seedCatalogueCaches(cacheHome) {
  const app = join(cacheHome, "io.vorlane.workbench");
  const icons = join(app, "provider-icons");
  write(join(icons, "providers.json"), JSON.stringify(kCatalogue), 60);
  write(join(icons, "icons", "img_providers_aws_aws.png"), kAwsPng, 60);
  write(join(icons, "icons", "img_providers_github_github.png"), kGithubPng, 40 * kDay);
  const library = join(app, "query-library");
  write(join(library, "index.json"), JSON.stringify(kIndex), 60);
  write(join(library, "documents", "aws__ec2__list_instances.md"), kFreshDocument, 60);
  write(join(library, "documents", "github__repos__list.md"), kStaleDocument, 3 * kDay);
}

const iconOf = (driver, name) =>
  driver.execute(
    "const img = document.querySelector(`[role=tree] [data-node=\"p:${arguments[0]}\"] img`); return img ? { src: img.getAttribute('src'), invert: img.classList.contains('wb-invert-on-dark') } : null",
    [name],
  );

// The last successful reply whose value has `key`, written as text inside the page: the driver's
// own serialisation of objects does not keep the order of their keys.
const lastReplyText = async (driver, key) =>
  JSON.parse(await driver.execute(
    "return JSON.stringify(window.__e2e.messages.filter((m) => m.kind === 'reply' && m.ok && m.value && typeof m.value === 'object' && arguments[0] in m.value).at(-1).value)",
    [key],
  ));

export async function catalogueWindowChecks({ driver, check, expect, waitFor }) {
  await check("the explorer shows the cached icons of aws and github", async () => {
    await driver.execute(
      "if (!document.querySelector('[role=tree]')) document.querySelector('nav button[aria-label=\"Explorer\"]').click(); return true;");
    // The stale github icon is refreshed first; without a network the download fails and the
    // cached copy stands in.
    const aws = await waitFor("the aws icon", 30000, () => iconOf(driver, "aws"));
    const github = await waitFor("the github icon", 30000, () => iconOf(driver, "github"));
    expect(aws.src === dataUrl(kAwsPng) && !aws.invert, `aws ${JSON.stringify(aws)}`);
    expect(github.src === dataUrl(kGithubPng) && github.invert, `github ${JSON.stringify(github)}`);
  });

  await check("the engine's own provider gets the built-in mark", async () => {
    const { reply } = await driver.executeAsync(invoke, ["provider_icons", { providers: ["vorlane_preview", "aws", "no_such_provider"] }]);
    expect(reply.ok, `reply ${JSON.stringify(reply)}`);
    const mark = reply.value.vorlane_preview;
    expect(mark && mark.displayName === "Vorlane" && mark.invertOnDark === false, `mark ${JSON.stringify(mark)}`);
    const png = Buffer.from(mark.dataUrl.replace(/^data:image\/png;base64,/, ""), "base64");
    expect(png.subarray(1, 4).toString() === "PNG" && png.readUInt32BE(16) === 64 && png.readUInt32BE(20) === 64,
      "the mark is not a 64 x 64 PNG");
    expect(reply.value.aws?.displayName === "Amazon Web Services (cached)", `aws ${JSON.stringify(reply.value.aws)}`);
    expect(!("no_such_provider" in reply.value), "an unknown provider has an icon");
  });

  await check("library_index answers from the cache", async () => {
    const fresh = await driver.executeAsync(invoke, ["library_index", {}]);
    expect(fresh.reply.ok, `reply ${JSON.stringify(fresh.reply)}`);
    const index = await lastReplyText(driver, "buildId");
    expect(index.buildId === "seeded-build" && index.fromCache === false, `fresh ${JSON.stringify(index)}`);
    expect(JSON.stringify(index.entries.map((e) => e.id)) === JSON.stringify(["aws/ec2/list_instances", "github/repos/list"]),
      `entries ${JSON.stringify(index.entries)}`);
    expect(JSON.stringify(Object.keys(index.entries[0])) === JSON.stringify([
      "id", "title", "description", "providers", "services", "tags", "keywords", "intentKeywords", "mutation", "verb",
      "status", "requiredParams"]), `keys ${Object.keys(index.entries[0])}`);
    expect(index.entries[0].intentKeywords[0] === "list", `entry ${JSON.stringify(index.entries[0])}`);
    // Asked to refresh, the download fails and the copy stands in for the library.
    const refreshed = await driver.executeAsync(invoke, ["library_index", { refresh: true }]);
    expect(refreshed.reply.ok && refreshed.reply.value.fromCache === true, `refreshed ${JSON.stringify(refreshed.reply)}`);
  });

  await check("library_document answers fresh and stale copies from the cache", async () => {
    const fresh = await driver.executeAsync(invoke, ["library_document", { id: "aws/ec2/list_instances" }]);
    expect(fresh.reply.ok, `reply ${JSON.stringify(fresh.reply)}`);
    const written = await lastReplyText(driver, "markdown");
    expect(JSON.stringify(Object.keys(written)) === JSON.stringify(["id", "markdown", "statement"]),
      `keys ${Object.keys(written)}`);
    expect(fresh.reply.value.markdown.startsWith("# List EC2 instances"), `markdown ${fresh.reply.value.markdown}`);
    expect(fresh.reply.value.statement === "SELECT instance_id\nFROM aws.ec2.instances;", `statement ${fresh.reply.value.statement}`);
    const stale = await driver.executeAsync(invoke, ["library_document", { id: "github/repos/list" }]);
    expect(stale.reply.ok && stale.reply.value.statement === "SELECT name FROM github.repos.repositories;",
      `stale ${JSON.stringify(stale.reply)}`);
    const refused = await driver.executeAsync(invoke, ["library_document", { id: "../outside" }]);
    expect(!refused.reply.ok && refused.reply.error.kind === "internal" &&
      refused.reply.error.message === "'../outside' is not a query library entry.", `refused ${JSON.stringify(refused.reply)}`);
    const missing = await driver.executeAsync(invoke, ["library_document", { id: "no/such" }]);
    expect(!missing.reply.ok && missing.reply.error.message === "The query library entry no/such could not be fetched.",
      `missing ${JSON.stringify(missing.reply)}`);
  });
}
