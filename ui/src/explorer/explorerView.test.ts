import { FakeBackend } from "../backend/fakeClient";
import { flushPromises } from "../testing/renderWithBackend";
import { ExplorerStore } from "./explorerStore";
import { COPY_CONFIRMATION_MS, ExplorerView } from "./explorerView";
import type { ExplorerNode } from "./nodes";

async function setup(copyResults: boolean[] = []) {
  const fake = new FakeBackend();
  fake.reply("explorer_providers", [
    { name: "aws", version: "1.0.0" },
    { name: "github", version: "1.0.0" },
  ]);
  fake.reply("explorer_services", [{ name: "ec2", id: "", title: "", description: "" }]);
  fake.reply("explorer_registry", [{ name: "aws", version: "1.0.0" }]);
  const store = new ExplorerStore(fake.client);
  const copyText = vi.fn(async () => copyResults.shift() ?? true);
  const view = new ExplorerView(store, copyText);
  view.reload(true);
  await flushPromises();
  const provider = (name: string): ExplorerNode => store.providers().find((n) => n.label === name)!;
  return { fake, store, view, copyText, provider };
}

describe("ExplorerView", () => {
  test("opening a node selects it and loads its children; closing it keeps the selection", async () => {
    const { fake, view, provider } = await setup();
    const [aws, github] = [provider("aws"), provider("github")];
    view.toggle(aws);
    expect(view.getSnapshot()).toMatchObject({ selected: aws.id, expanded: new Set([aws.id]) });
    expect(fake.callsOf("explorer_services")).toHaveLength(1);
    view.toggle(aws);
    expect(view.getSnapshot()).toMatchObject({ selected: aws.id, expanded: new Set() });
    view.toggle(github);
    view.collapse(github.id);
    expect(view.getSnapshot()).toMatchObject({ selected: github.id, expanded: new Set() });
  });

  test("a reload closes every node only while the engine runs", async () => {
    const { view, provider } = await setup();
    view.toggle(provider("aws"));
    view.reload(false);
    expect(view.getSnapshot().expanded).toEqual(new Set([provider("aws").id]));
    view.reload(true);
    expect(view.getSnapshot().expanded).toEqual(new Set());
  });

  describe("copying", () => {
    afterEach(() => vi.useRealTimers());

    test("the confirmation lasts its time, and a later copy keeps its own; a failed copy shows none", async () => {
      const { view, copyText, provider } = await setup([true, true, false]);
      vi.useFakeTimers();
      await view.copy(provider("aws"));
      expect(copyText).toHaveBeenCalledWith("aws");
      vi.advanceTimersByTime(COPY_CONFIRMATION_MS - 200);
      await view.copy(provider("github"));
      vi.advanceTimersByTime(200);
      expect(view.getSnapshot().copied).toBe(provider("github").id);
      vi.advanceTimersByTime(COPY_CONFIRMATION_MS - 200);
      expect(view.getSnapshot().copied).toBeNull();
      await view.copy(provider("aws"));
      expect(view.getSnapshot().copied).toBeNull();
    });
  });

  test("an update check reports; one superseded by a newer check changes nothing when it ends", async () => {
    const { fake, view } = await setup();
    const first = fake.hold("explorer_registry");
    const superseded = view.checkUpdates();
    expect(view.getSnapshot().infoLine).toBe("Asking the registry");
    fake.reply("explorer_registry", [{ name: "aws", version: "2.0.0" }]);
    await view.checkUpdates();
    first.reject({ kind: "query", message: "REGISTRY LIST failed." });
    await superseded;
    expect(view.getSnapshot()).toMatchObject({
      errorLine: null,
      infoLine: "The registry has a newer version of aws. Update it from its menu.",
    });
    fake.fail("explorer_registry", { kind: "query", message: "REGISTRY LIST failed." });
    await view.checkUpdates();
    expect(view.getSnapshot()).toMatchObject({ errorLine: "REGISTRY LIST failed.", infoLine: null });
    view.dismissStatus();
    expect(view.getSnapshot()).toMatchObject({ errorLine: null, infoLine: null });
  });

  test("go-to opens the tree down to the node, selects it, asks for focus and clears the filter", async () => {
    const { store, view, provider } = await setup();
    view.changeFilter("ec");
    expect(await view.jumpTo("aws.ec2")).toBeNull();
    const [ec2] = await store.loadChildren(provider("aws"));
    expect(view.getSnapshot()).toMatchObject({ filterText: "", expanded: new Set([provider("aws").id]), selected: ec2.id, pendingFocus: ec2.id });
    view.focused();
    expect(view.getSnapshot().pendingFocus).toBeNull();
    expect(await view.jumpTo("azure")).toBe("No installed provider is named azure.");
  });

  test("a go-to answer that arrives after the box closed changes nothing", async () => {
    const { fake, view } = await setup();
    const services = fake.hold("explorer_services");
    view.openGoTo();
    const jump = view.jumpTo("aws.ec2");
    view.closeGoTo();
    services.resolve([{ name: "ec2", id: "", title: "", description: "" }]);
    expect(await jump).toBeNull();
    expect(view.getSnapshot()).toMatchObject({ goToOpen: false, expanded: new Set(), selected: null, pendingFocus: null });
  });

  test("a template yields its text, or puts its failure on the error line", async () => {
    const { view } = await setup();
    expect(await view.template(async () => ({ ok: false, error: "No SELECT method." }))).toBeNull();
    expect(view.getSnapshot().errorLine).toBe("No SELECT method.");
    expect(await view.template(async () => ({ ok: true, text: "SELECT 1" }))).toBe("SELECT 1");
    expect(view.getSnapshot().errorLine).toBeNull();
  });

  test("the snapshot keeps its identity until something changes, then tells each subscriber", async () => {
    const { view, provider } = await setup();
    const listener = vi.fn();
    const unsubscribe = view.subscribe(listener);
    const before = view.getSnapshot();
    expect(view.getSnapshot()).toBe(before);
    view.openMenu(provider("aws"), 4, 5, true);
    expect(listener).toHaveBeenCalledTimes(1);
    expect(view.getSnapshot()).not.toBe(before);
    expect(view.getSnapshot().menu).toMatchObject({ x: 4, y: 5 });
    view.openMenu(provider("github"), 1, 1, false);
    expect(view.getSnapshot()).toMatchObject({ selected: provider("github").id, menu: null });
    unsubscribe();
    view.openAdd();
    expect(listener).toHaveBeenCalledTimes(2);
  });
});
