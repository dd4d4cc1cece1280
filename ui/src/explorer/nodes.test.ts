import type { MethodFieldInfo } from "../backend/types";
import {
  fieldNodes,
  methodFieldGroups,
  methodNodes,
  nodeTooltip,
  orderParams,
  providerNodes,
  resourceGroups,
  resourceNodes,
  serviceDetail,
  serviceNodes,
  type ExplorerNode,
} from "./nodes";

const param = (name: string, paramType: string, type = "string", description = ""): MethodFieldInfo => ({
  name,
  type,
  paramType,
  shape: "",
  description,
});
const R = { provider: "aws", service: "ec2", resource: "instances" };
const M = { ...R, method: "describe" };

describe("node building", () => {
  const provider = providerNodes([{ name: "aws", version: "v1.2.3" }])[0];
  const service = serviceNodes("aws", [{ name: "ec2", id: "x", title: "Amazon EC2", description: "" }])[0];
  const resource = resourceNodes("aws", "ec2", [{ name: "instances", id: "", description: "VMs" }])[0];
  const [fieldsGroup, methodsGroup] = resourceGroups(R);
  const field = fieldNodes(R, [{ name: "id", type: "string", description: "" }])[0];
  const method = methodNodes(R, [{ name: "describe", sqlVerb: "select", requiredParams: ["region"], description: "" }])[0];
  const [inputs, outputs] = methodFieldGroups(M, [param("region", "input_required"), param("arn", "output", "")]);
  const [input, output] = [inputs.children![0], outputs.children![0]];

  test.each<[string, ExplorerNode, Partial<ExplorerNode>]>([
    ["provider", provider, { id: "p:aws", label: "aws", detail: "v1.2.3", title: "", copyText: "aws", expandable: true }],
    ["service", service, { id: "s:aws.ec2", detail: "Amazon EC2", title: "Amazon EC2", copyText: "aws.ec2" }],
    ["resource", resource, { id: "r:aws.ec2.instances", detail: "", title: "VMs", copyText: "aws.ec2.instances" }],
    ["fields group", fieldsGroup, { id: "fg:aws.ec2.instances", label: "Fields", title: "Columns of aws.ec2.instances", copyText: null }],
    ["methods group", methodsGroup, { id: "mg:aws.ec2.instances", label: "Methods", title: "Methods of aws.ec2.instances" }],
    ["field", field, { id: "f:aws.ec2.instances:id", detail: "string", title: "aws.ec2.instances.id", copyText: "id", expandable: false }],
    ["method", method, { id: "m:aws.ec2.instances.describe", verb: "SELECT", title: "Required: region", copyText: "aws.ec2.instances.describe" }],
    ["inputs group", inputs, { id: "ig:aws.ec2.instances.describe", detail: "1, 1 required", expandable: true, copyText: null }],
    ["outputs group", outputs, { id: "og:aws.ec2.instances.describe", detail: "1", expandable: true }],
    ["input param", input, { id: "mp:aws.ec2.instances.describe:input_required:region", detail: "required string", title: "region (required)" }],
    ["output param", output, { id: "mp:aws.ec2.instances.describe:output:arn", detail: "", title: "arn (output)", copyText: "arn" }],
  ])("%s", (_kind, node, expected) => {
    expect(node).toMatchObject(expected);
  });

  test.each([
    ["EC2", "ec2", ""],
    [" ec2 api ", "ec2", ""],
    ["EC2 API", "ec2", ""],
    ["", "ec2", ""],
    ["Elastic Compute", "ec2", "Elastic Compute"],
    ["ec2 apis", "ec2", "ec2 apis"],
  ])("a service titled %j named %s shows detail %j", (title, name, detail) => {
    expect(serviceDetail(name, title)).toBe(detail);
  });

  test("a service's title falls back to the title, then to its path", () => {
    const [a, b] = serviceNodes("aws", [
      { name: "a", id: "", title: "Title A", description: "" },
      { name: "b", id: "", title: "", description: "" },
    ]);
    expect([a.title, b.title]).toEqual(["Title A", "aws.b"]);
  });

  test.each([
    [[], "none", false],
    [[param("a", "input_required"), param("b", "input_optional"), param("c", "input_optional")], "3, 1 required", true],
  ])("inputs group for %j inputs", (fields, detail, expandable) => {
    expect(methodFieldGroups(M, fields)[0]).toMatchObject({ detail, expandable });
  });

  test("a method's title holds its description and required parameters", () => {
    const [a, b] = methodNodes(R, [
      { name: "a", sqlVerb: "", requiredParams: [], description: "Lists them" },
      { name: "b", sqlVerb: "", requiredParams: ["x", "y"], description: "" },
    ]);
    expect(a.title).toBe("Lists them\nNo required parameters");
    expect(b.title).toBe("Required: x, y");
  });

  test("an unknown parameter type is its own label and counts as an output", () => {
    const [inputs, outputs] = methodFieldGroups(M, [param("q", "header", "int")]);
    expect(inputs.children).toEqual([]);
    expect(outputs.children![0]).toMatchObject({ detail: "int", title: "q (header)" });
  });
});

describe("order of children", () => {
  test("providers, services, resources and methods sort by name; equal names keep the engine's order", () => {
    const providers = providerNodes([
      { name: "b", version: "" },
      { name: "a", version: "first" },
      { name: "a", version: "second" },
    ]);
    expect(providers.map((n) => `${n.label}${n.detail}`)).toEqual(["afirst", "asecond", "b"]);
    const methods = methodNodes(R, ["zeta", "alpha", "Mid"].map((name) => ({ name, sqlVerb: "", requiredParams: [], description: "" })));
    expect(methods.map((n) => n.label)).toEqual(["alpha", "Mid", "zeta"]);
  });

  test("fields keep the engine's order", () => {
    const fields = fieldNodes(R, ["z", "a"].map((name) => ({ name, type: "", description: "" })));
    expect(fields.map((n) => n.label)).toEqual(["z", "a"]);
  });

  test("parameters: required inputs, optional inputs, then the rest, each in the engine's order", () => {
    const ordered = orderParams([
      param("out1", "output"),
      param("opt1", "input_optional"),
      param("req1", "input_required"),
      param("other", "header"),
      param("req2", "input_required"),
      param("opt2", "input_optional"),
    ]);
    expect(ordered.map((f) => f.name)).toEqual(["req1", "req2", "opt1", "opt2", "out1", "other"]);
  });

  test("fields come before methods; inputs before outputs", () => {
    expect(resourceGroups(R).map((n) => n.kind)).toEqual(["fieldsGroup", "methodsGroup"]);
    expect(methodFieldGroups(M, []).map((n) => n.kind)).toEqual(["inputsGroup", "outputsGroup"]);
  });
});

describe("nodeTooltip", () => {
  const provider = providerNodes([{ name: "aws", version: "1.0.0" }])[0];
  const icon = { dataUrl: "data:image/png;base64,", invertOnDark: false, displayName: "Amazon Web Services" };

  test.each<[string, ExplorerNode, string]>([
    ["provider", provider, "aws 1.0.0"],
    ["service with description", serviceNodes("aws", [{ name: "s3", id: "", title: "", description: "Buckets" }])[0], "aws.s3\nBuckets"],
    ["service whose title is its path", serviceNodes("aws", [{ name: "s3", id: "", title: "", description: "" }])[0], "aws.s3"],
    ["method", methodNodes(R, [{ name: "list", sqlVerb: "select", requiredParams: [], description: "" }])[0], "SELECT aws.ec2.instances.list\nNo required parameters"],
    ["group", resourceGroups(R)[0], "Fields\nColumns of aws.ec2.instances"],
    ["field", fieldNodes(R, [{ name: "id", type: "text", description: "" }])[0], "id text\naws.ec2.instances.id"],
    ["field without type", fieldNodes(R, [{ name: "id", type: "", description: "The id" }])[0], "id\nThe id"],
  ])("%s", (_name, node, tooltip) => {
    expect(nodeTooltip(node)).toBe(tooltip);
  });

  test("a provider with an icon puts the display name on a line of its own first", () => {
    expect(nodeTooltip(provider, icon)).toBe("Amazon Web Services\naws 1.0.0");
  });
});
