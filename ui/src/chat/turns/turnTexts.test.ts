import { describe, expect, test } from "vitest";
import { equivalentSql } from "./equivalentSql";
import { stepsLabel, usageText, usageTooltip } from "./turnTexts";

describe("turn texts", () => {
  test.each([
    [{ active: false, running: null, calls: 0 }, "Notes"],
    [{ active: false, running: null, calls: 1 }, "1 step"],
    [{ active: false, running: null, calls: 12 }, "12 steps"],
    [{ active: true, running: null, calls: 3 }, "Working"],
  ])("stepsLabel(%j) is %s", (block, label) => expect(stepsLabel(block)).toBe(label));

  test.each([
    [12345, 678, 0, "12,345 tokens in, 678 out"],
    [12345, 678, 2000, "12,345 tokens in (2,000 cached), 678 out"],
    [null, 5, 100, "5 tokens out"],
    [1500, null, null, "1,500 tokens in"],
    [1500, null, 10, "1,500 tokens in (10 cached)"],
    [null, null, 10, ""],
  ])("usageText(%s in, %s out, %s cached) is %j", (tokensIn, tokensOut, cached, expected) => {
    expect(usageText({ inputTokens: tokensIn, outputTokens: tokensOut, cachedInputTokens: cached })).toBe(expected);
  });

  test("the usage tooltip explains cached tokens only when there are some", () => {
    expect(usageTooltip({ inputTokens: 1, outputTokens: 1, cachedInputTokens: 0 })).not.toContain("Cached");
    expect(usageTooltip({ inputTokens: 1, outputTokens: 1, cachedInputTokens: 3 })).toMatch(/ Cached tokens are part of the tokens in: .*cache\.$/);
  });

  test.each([
    ["list_providers", {}, "SHOW PROVIDERS;"],
    ["list_providers", { format: "json", row_limit: 5, extra: null, other: "", flag: false }, "SHOW PROVIDERS;"],
    ["list_providers", { extra: "x" }, null],
    ["list_services", { provider: "aws" }, "SHOW SERVICES IN aws;"],
    ["list_services", {}, null],
    ["list_resources", { provider: "aws", service: "ec2", row_limit: 10 }, "SHOW RESOURCES IN aws.ec2;"],
    ["list_resources", { provider: "aws", service: "ec2", region: "us-east-1" }, null],
    ["list_resources", { provider: "my-provider", service: "ec2" }, null],
    ["list_methods", { provider: "aws", service: "ec2", resource: "instances" }, "SHOW METHODS IN aws.ec2.instances;"],
    ["list_methods", { provider: "aws", service: "ec2", resource: "x;DROP" }, null],
    ["list_registry", {}, "REGISTRY LIST;"],
    ["list_registry", { provider: null }, "REGISTRY LIST;"],
    ["list_registry", { provider: "github" }, "REGISTRY LIST github;"],
    ["list_registry", { provider: "git hub" }, null],
    ["pull_provider", { provider: "aws" }, "REGISTRY PULL aws;"],
    ["pull_provider", { provider: "aws", version: "" }, "REGISTRY PULL aws;"],
    ["pull_provider", { provider: "aws", version: "v25.03.00" }, "REGISTRY PULL aws v25.03.00;"],
    ["pull_provider", { provider: "aws", version: "1.0 beta" }, null],
    ["pull_provider", { provider: "aws", version: 2 }, null],
    ["pull_provider", { version: "1" }, null],
    ["list_services", "aws", null],
    ["run_select_query", { provider: "aws" }, null],
  ])("equivalentSql(%s, %j) is %j", (tool, args, expected) => expect(equivalentSql(tool, args)).toBe(expected));
});
