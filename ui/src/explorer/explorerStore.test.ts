import { FakeBackend } from "../backend/fakeClient";
import { flushPromises } from "../testing/renderWithBackend";
import { ExplorerStore, READING_WORKERS } from "./explorerStore";
import type { ExplorerNode } from "./nodes";

const services = (names: string[]) => names.map((name) => ({ name, id: "", title: "", description: "" }));

function setup(providers = [{ name: "aws", version: "1.0.0" }]) {
  const fake = new FakeBackend();
  fake.reply("explorer_providers", providers);
  fake.reply("explorer_services", services(["ec2"]));
  return { fake, store: new ExplorerStore(fake.client) };
}

const root = (store: ExplorerStore, name = "aws"): ExplorerNode => store.providers().find((n) => n.label === name)!;

describe("root loads", () => {
  test("loads providers by name, then their icons and the registry's versions", async () => {
    const { fake, store } = setup([
      { name: "b", version: "1" },
      { name: "a", version: "2" },
    ]);
    fake.reply("provider_icons", { a: { dataUrl: "data:,", invertOnDark: true, displayName: "A" } });
    fake.reply("explorer_registry", [{ name: "a", version: "3" }]);
    await store.reload(true);
    await flushPromises();
    const snap = store.getSnapshot();
    expect(store.providers().map((n) => n.label)).toEqual(["a", "b"]);
    expect(fake.callsOf("provider_icons")[0].args).toEqual({ providers: ["a", "b"] });
    expect(snap.icons.a.displayName).toBe("A");
    expect([...snap.registry]).toEqual([["a", "3"]]);
  });

  test("a failed provider list becomes the roots' error; failed icons and registry keep the old maps", async () => {
    const { fake, store } = setup();
    fake.reply("explorer_registry", [{ name: "aws", version: "2.0.0" }]);
    await store.reload(true);
    await flushPromises();
    fake.fail("explorer_registry", "down").fail("provider_icons", "down");
    await store.reload(true);
    await flushPromises();
    expect([...store.getSnapshot().registry]).toEqual([["aws", "2.0.0"]]);
    fake.fail("explorer_providers", { kind: "engineNotRunning", message: "The engine is not running." });
    await store.reload(true);
    expect(store.getSnapshot().roots).toEqual({ status: "error", message: "The engine is not running." });
  });

  test("with the engine not running nothing is requested and the old roots stay", async () => {
    const { fake, store } = setup();
    await store.reload(true);
    await store.reload(false);
    expect(fake.callsOf("explorer_providers")).toHaveLength(1);
    expect(store.getSnapshot().roots.status).toBe("loaded");
  });

  test("an answer from before a reload changes nothing", async () => {
    const { fake, store } = setup();
    await store.reload(true);
    const held = fake.hold("explorer_services");
    const late = store.loadChildren(root(store)).catch(() => undefined);
    fake.reply("explorer_services", services(["s3"]));
    await store.reload(true);
    held.resolve(services(["ec2"]));
    await late;
    expect(store.stateOf("p:aws")).toBeUndefined();
    const fresh = await store.loadChildren(root(store));
    expect(fresh.map((n) => n.label)).toEqual(["s3"]);
  });
});

describe("loadChildren", () => {
  test("concurrent loads of one node share one request; a loaded node asks no more", async () => {
    const { fake, store } = setup();
    await store.reload(true);
    const held = fake.hold("explorer_services");
    const first = store.loadChildren(root(store));
    const second = store.loadChildren(root(store));
    expect(store.stateOf("p:aws")).toEqual({ status: "loading" });
    held.resolve(services(["ec2"]));
    expect(await first).toBe(await second);
    await store.loadChildren(root(store));
    expect(fake.callsOf("explorer_services")).toHaveLength(1);
  });

  test("an error is recorded, passed on and not kept: the next load asks again", async () => {
    const { fake, store } = setup();
    await store.reload(true);
    fake.fail("explorer_services", { kind: "invalidIdentifier", message: "The name is empty." });
    await expect(store.loadChildren(root(store))).rejects.toEqual({ kind: "invalidIdentifier", message: "The name is empty." });
    expect(store.stateOf("p:aws")).toEqual({ status: "error", message: "The name is empty." });
    fake.reply("explorer_services", services(["ec2"]));
    expect((await store.loadChildren(root(store))).map((n) => n.label)).toEqual(["ec2"]);
    expect(fake.callsOf("explorer_services")).toHaveLength(2);
  });

  test("each kind asks its own command with the node's path", async () => {
    const { fake, store } = setup();
    fake.reply("explorer_resources", [{ name: "instances", id: "", description: "" }]);
    fake.reply("explorer_methods", [{ name: "list", sqlVerb: "select", requiredParams: [], description: "" }]);
    fake.reply("explorer_fields", [{ name: "id", type: "text", description: "" }]);
    fake.reply("explorer_method_fields", [{ name: "region", type: "", paramType: "input_required", shape: "", description: "" }]);
    await store.reload(true);
    const [service] = await store.loadChildren(root(store));
    const [resource] = await store.loadChildren(service);
    const [fieldsGroup, methodsGroup] = await store.loadChildren(resource);
    const [field] = await store.loadChildren(fieldsGroup);
    const [method] = await store.loadChildren(methodsGroup);
    const [inputs] = await store.loadChildren(method);
    const [param] = await store.loadChildren(inputs);
    expect([field.id, param.id]).toEqual(["f:aws.ec2.instances:id", "mp:aws.ec2.instances.list:input_required:region"]);
    expect(fake.callsOf("explorer_method_fields")[0].args).toEqual({ provider: "aws", service: "ec2", resource: "instances", method: "list" });
    expect(fake.callsOf("explorer_fields")[0].args).toEqual({ provider: "aws", service: "ec2", resource: "instances" });
  });
});

describe("reading all resources", () => {
  function readingSetup(serviceCount: number) {
    const { fake, store } = setup();
    fake.reply("explorer_services", services(Array.from({ length: serviceCount }, (_, i) => `s${String(i).padStart(2, "0")}`)));
    const pending: Array<() => void> = [];
    let running = 0;
    let most = 0;
    fake.handle("explorer_resources", () => {
      running++;
      most = Math.max(most, running);
      return new Promise((resolve) =>
        pending.push(() => {
          running--;
          resolve([]);
        }),
      );
    });
    return { fake, store, pending, most: () => most };
  }

  const settle = async (pending: Array<() => void>) => {
    while (pending.length > 0) {
      pending.splice(0).forEach((release) => release());
      await flushPromises();
    }
  };

  test("reads every unread service with at most four requests at once, reporting progress", async () => {
    const { store, pending, most, fake } = readingSetup(10);
    await store.reload(true);
    const reading = store.readAllResources();
    await flushPromises();
    expect(store.getSnapshot().reading).toEqual({ done: 0, total: 10 });
    await settle(pending);
    await reading;
    expect(most()).toBe(READING_WORKERS);
    expect(fake.callsOf("explorer_resources")).toHaveLength(10);
    expect(store.getSnapshot().reading).toBeNull();
    expect(store.unreadServices()).toEqual([]);
  });

  test("with every service already read, a reading shows no progress and asks nothing", async () => {
    const { store, pending, fake } = readingSetup(2);
    await store.reload(true);
    const first = store.readAllResources();
    await flushPromises();
    await settle(pending);
    await first;
    const seen: Array<unknown> = [];
    store.subscribe(() => seen.push(store.getSnapshot().reading));
    await store.readAllResources();
    expect(seen.filter((r) => r !== null)).toEqual([]);
    expect(fake.callsOf("explorer_resources")).toHaveLength(2);
  });

  test("stopping ends a reading after the requests in flight", async () => {
    const { store, pending, fake } = readingSetup(10);
    await store.reload(true);
    const reading = store.readAllResources();
    await flushPromises();
    store.stopReading();
    expect(store.getSnapshot().reading).toBeNull();
    await settle(pending);
    await reading;
    expect(fake.callsOf("explorer_resources")).toHaveLength(4);
    expect(store.unreadServices()).toHaveLength(6);
  });
});
