import { FakeBackend } from "../backend/fakeClient";
import { ExplorerStore } from "./explorerStore";
import { GO_TO_FORMAT_ERROR, lookUpTarget, parseGoToTarget } from "./goTo";

describe("parseGoToTarget", () => {
  test.each([
    ["aws", { provider: "aws" }],
    [" aws . ec2 ", { provider: "aws", service: "ec2" }],
    ["aws.ec2.instances;", { provider: "aws", service: "ec2", resource: "instances" }],
    ['"aws"."ec2"."my res"', { provider: "aws", service: "ec2", resource: "my res" }],
    ["aws.ec2.instances.extra", null],
    ["aws..instances", null],
    ["", null],
    [";", null],
    ['""', null],
    ["aws.", null],
  ])("%j", (text, path) => {
    expect(parseGoToTarget(text)).toEqual(path);
  });
});

describe("lookUpTarget", () => {
  const setup = () => {
    const fake = new FakeBackend();
    fake.reply("explorer_providers", [{ name: "AWS", version: "1" }]);
    fake.reply("explorer_services", [{ name: "EC2", id: "", title: "", description: "" }]);
    fake.reply("explorer_resources", [{ name: "Instances", id: "", description: "" }]);
    return { fake, store: new ExplorerStore(fake.client) };
  };

  test("before the providers load it says so", async () => {
    const { fake, store } = setup();
    fake.hold("explorer_providers");
    void store.reload(true);
    expect(await lookUpTarget(store, "aws")).toEqual({ ok: false, error: "The providers have not loaded yet." });
  });

  test.each([
    ["aws", "p:AWS", ["p:AWS"]],
    ["aws.ec2", "s:AWS.EC2", ["p:AWS"]],
    ["aws.ec2.instances", "r:AWS.EC2.Instances", ["p:AWS", "s:AWS.EC2"]],
  ])("%s is found case-insensitively", async (text, id, expand) => {
    const { store } = setup();
    await store.reload(true);
    const result = await lookUpTarget(store, text);
    expect(result.ok && { id: result.target.id, expand: result.expand }).toEqual({ id, expand });
  });

  test.each([
    ["a.b.c.d", GO_TO_FORMAT_ERROR],
    ["gcp", "No installed provider is named gcp."],
    ["aws.s3", "AWS has no service named s3."],
    ["aws.ec2.vols", "AWS.EC2 has no resource named vols."],
  ])("%s fails with its message", async (text, error) => {
    const { store } = setup();
    await store.reload(true);
    expect(await lookUpTarget(store, text)).toEqual({ ok: false, error });
  });

  test("a failed load ends the lookup with its message", async () => {
    const { fake, store } = setup();
    fake.fail("explorer_services", { kind: "query", message: "SHOW failed." });
    await store.reload(true);
    expect(await lookUpTarget(store, "aws.ec2")).toEqual({ ok: false, error: "SHOW failed." });
  });
});
