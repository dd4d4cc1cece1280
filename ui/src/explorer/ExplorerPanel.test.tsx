import { act, fireEvent, screen, within } from "@testing-library/react";
import { createRef } from "react";
import { FakeBackend } from "../backend/fakeClient";
import type { CompletionCatalog } from "../editor/catalog";
import { flushPromises, renderWithBackend } from "../testing/renderWithBackend";
import { ExplorerPanel, type ExplorerHandle } from "./ExplorerPanel";

function registryFake() {
  const fake = new FakeBackend();
  fake.reply("explorer_providers", [
    { name: "github", version: "v1.0.0" },
    { name: "aws", version: "v1.0.0" },
  ]);
  fake.reply("explorer_registry", [
    { name: "aws", version: "v1.2.0" },
    { name: "github", version: "v1.0.0" },
    { name: "azure", version: "2.0.0" },
  ]);
  fake.handle("explorer_services", (args) =>
    args.provider === "aws" ? [{ name: "ec2", id: "", title: "EC2", description: "Compute" }] : [],
  );
  fake.reply("explorer_resources", [{ name: "instances", id: "", description: "" }]);
  fake.reply("explorer_fields", [{ name: "instance_id", type: "string", description: "" }]);
  fake.reply("explorer_methods", [
    { name: "describe", sqlVerb: "select", requiredParams: ["region"], description: "" },
    { name: "all", sqlVerb: "select", requiredParams: [], description: "" },
  ]);
  fake.reply("explorer_method_fields", [
    { name: "region", type: "string", paramType: "input_required", shape: "", description: "" },
    { name: "instance_id", type: "string", paramType: "output", shape: "", description: "" },
  ]);
  return fake;
}

function renderPanel(fake = registryFake(), props: { engineRunning?: boolean; canRun?: boolean } = {}) {
  const handlers = { onInsert: vi.fn(), onOpenStatement: vi.fn(), onRunStatement: vi.fn(), onCatalog: vi.fn<(c: CompletionCatalog) => void>() };
  const ref = createRef<ExplorerHandle>();
  const view = renderWithBackend(
    <ExplorerPanel
      ref={ref}
      engineRunning={props.engineRunning ?? true}
      canRun={props.canRun ?? true}
      refreshToken={0}
      jumpShortcut="Ctrl+P"
      {...handlers}
    />,
    fake,
  );
  return { ...view, ...handlers, ref };
}

// jsdom lays nothing out, so scrolling a row into view is recorded instead.
const scrolled: Element[] = [];
beforeAll(() => {
  Element.prototype.scrollIntoView ??= function (this: Element) {
    scrolled.push(this);
  };
});

const row = (id: string) => document.querySelector<HTMLElement>(`[data-node="${id}"]`);
const rowIds = () => [...document.querySelectorAll<HTMLElement>("[data-node]")].map((el) => el.dataset.node);
const settle = () => act(flushPromises);
async function click(id: string) {
  fireEvent.click(row(id)!);
  await settle();
}

describe("ExplorerPanel tree", () => {
  test("expands from a provider down to a resource's fields; reopening asks nothing again", async () => {
    const { fake, onCatalog } = renderPanel();
    await settle();
    expect(rowIds()).toEqual(["p:aws", "p:github"]);
    await click("p:aws");
    await click("s:aws.ec2");
    await click("r:aws.ec2.instances");
    await click("fg:aws.ec2.instances");
    expect(rowIds()).toContain("f:aws.ec2.instances:instance_id");
    expect(row("s:aws.ec2")!.getAttribute("aria-level")).toBe("2");
    await click("p:aws");
    await click("p:aws");
    expect(fake.callsOf("explorer_services")).toHaveLength(1);
    const catalog = onCatalog.mock.calls.at(-1)![0];
    expect(catalog.fields("aws", "ec2", "instances")).toEqual([{ name: "instance_id", type: "string" }]);
  });

  test("the engine stopping hides the tree; starting again reloads everything and closes every node", async () => {
    const fake = registryFake();
    const props = { canRun: true, refreshToken: 0, jumpShortcut: "Ctrl+P", onInsert() {}, onOpenStatement() {}, onRunStatement() {}, onCatalog() {} };
    const { rerender } = renderWithBackend(<ExplorerPanel engineRunning {...props} />, fake);
    await settle();
    await click("p:aws");
    expect(rowIds()).toContain("s:aws.ec2");
    rerender(<ExplorerPanel engineRunning={false} {...props} />);
    expect(screen.getByText("The engine is not running. Providers appear here once it is.")).toBeTruthy();
    expect((screen.getByLabelText("Filter the tree") as HTMLInputElement).disabled).toBe(false);
    rerender(<ExplorerPanel engineRunning {...props} />);
    await settle();
    expect(rowIds()).toEqual(["p:aws", "p:github"]);
    expect(fake.callsOf("explorer_providers")).toHaveLength(2);
  });

  test.each([
    ["a failed list shows its message", (f: FakeBackend) => f.fail("explorer_providers", { kind: "query", message: "SHOW PROVIDERS failed." }), "SHOW PROVIDERS failed."],
    ["no providers offers to add one", (f: FakeBackend) => f.reply("explorer_providers", []), "No providers are installed yet."],
  ])("%s", async (_name, script, text) => {
    const fake = registryFake();
    script(fake);
    renderPanel(fake);
    await settle();
    expect(screen.getByText(text)).toBeTruthy();
  });

  test("a provider shows its icon when it has one, else its badge, whatever its name", async () => {
    const fake = registryFake();
    fake.reply("explorer_providers", [
      { name: "aws", version: "1" },
      { name: "constructor", version: "1" },
    ]);
    fake.reply("provider_icons", { aws: { dataUrl: "data:image/png;base64,AA==", invertOnDark: true, displayName: "AWS" } });
    renderPanel(fake);
    await settle();
    expect(row("p:aws")!.querySelector("img")!.className).toContain("wb-invert-on-dark");
    expect(row("p:aws")!.title).toBe("AWS\naws 1");
    expect(row("p:constructor")!.querySelector("img")).toBeNull();
    expect(within(row("p:constructor")!).getByRole("img", { name: "Provider" })).toBeTruthy();
    expect(row("p:constructor")!.title).toBe("constructor 1");
  });

  test("a failed node shows its error beneath it and retries when reopened", async () => {
    const fake = registryFake();
    fake.fail("explorer_services", { kind: "query", message: "No services." });
    renderPanel(fake);
    await settle();
    await click("p:aws");
    expect(screen.getByText("No services.")).toBeTruthy();
    await click("p:aws");
    await click("p:aws");
    expect(fake.callsOf("explorer_services")).toHaveLength(2);
  });

  test("a double click on a field inserts its name", async () => {
    const { onInsert } = renderPanel();
    await settle();
    for (const id of ["p:aws", "s:aws.ec2", "r:aws.ec2.instances", "fg:aws.ec2.instances"]) await click(id);
    fireEvent.doubleClick(row("f:aws.ec2.instances:instance_id")!);
    expect(onInsert).toHaveBeenCalledWith("instance_id");
  });

  describe("copying", () => {
    afterEach(() => vi.useRealTimers());
    const confirmed = (name: string) => screen.getByRole("button", { name }).querySelector(".text-ok") !== null;

    test("the copy button confirms for 1200 ms; a later copy keeps its own confirmation", async () => {
      const { fake } = renderPanel();
      await settle();
      vi.useFakeTimers();
      await act(async () => fireEvent.click(screen.getByRole("button", { name: "Copy aws" })));
      expect(fake.callsOf("clipboard_write_text")[0].args).toEqual({ text: "aws" });
      expect(confirmed("Copy aws")).toBe(true);
      act(() => vi.advanceTimersByTime(1000));
      await act(async () => fireEvent.click(screen.getByRole("button", { name: "Copy github" })));
      act(() => vi.advanceTimersByTime(200));
      expect([confirmed("Copy aws"), confirmed("Copy github")]).toEqual([false, true]);
      act(() => vi.advanceTimersByTime(999));
      expect(confirmed("Copy github")).toBe(true);
      act(() => vi.advanceTimersByTime(1));
      expect(confirmed("Copy github")).toBe(false);
    });

    test("a failed copy shows no confirmation and no message", async () => {
      const fake = registryFake();
      fake.fail("clipboard_write_text", { kind: "internal", message: "Could not copy to the clipboard: busy" });
      renderPanel(fake);
      await settle();
      await act(async () => fireEvent.click(screen.getByRole("button", { name: "Copy aws" })));
      expect(confirmed("Copy aws")).toBe(false);
      expect(screen.queryByText(/Could not copy/)).toBeNull();
    });
  });
});

describe("ExplorerPanel actions", () => {
  async function openMenu(id: string) {
    fireEvent.contextMenu(row(id)!);
    return screen.getByRole("menu");
  }

  test("Generate SELECT opens the template with the fewest required parameters", async () => {
    const { onOpenStatement } = renderPanel();
    await settle();
    await click("p:aws");
    await click("s:aws.ec2");
    const menu = await openMenu("r:aws.ec2.instances");
    fireEvent.click(within(menu).getByRole("menuitem", { name: "Generate SELECT" }));
    await settle();
    expect(onOpenStatement).toHaveBeenCalledWith(
      "-- aws.ec2.instances, method all (SELECT). Fill in each <placeholder> before running.\n-- Other SELECT methods, with what each requires: describe (region).\n" +
        "SELECT\n  instance_id\nFROM aws.ec2.instances\nWHERE region = '<region>';\n",
    );
  });

  test("DESCRIBE EXTENDED runs in a new tab", async () => {
    const { onRunStatement } = renderPanel();
    await settle();
    await click("p:aws");
    await click("s:aws.ec2");
    fireEvent.click(within(await openMenu("r:aws.ec2.instances")).getByRole("menuitem", { name: "DESCRIBE EXTENDED" }));
    expect(onRunStatement).toHaveBeenCalledWith("DESCRIBE EXTENDED aws.ec2.instances;", true);
  });

  test("while a statement runs, DESCRIBE, Update and Install are disabled; the dialog still opens and searches", async () => {
    const { ref } = renderPanel(registryFake(), { canRun: false });
    await settle();
    const disabled = (item: HTMLElement) => (item as HTMLButtonElement).disabled;
    expect(disabled(within(await openMenu("p:aws")).getByRole("menuitem", { name: "Update to v1.2.0" }))).toBe(true);
    await click("p:aws");
    await click("s:aws.ec2");
    expect(disabled(within(await openMenu("r:aws.ec2.instances")).getByRole("menuitem", { name: "DESCRIBE EXTENDED" }))).toBe(true);
    act(() => ref.current!.addProvider());
    await settle();
    const dialog = screen.getByRole("dialog", { name: "Add provider" });
    fireEvent.change(within(dialog).getByLabelText("Search providers"), { target: { value: "azure" } });
    const install = within(dialog).getByRole("button", { name: "Install" }) as HTMLButtonElement;
    expect([install.disabled, install.title]).toEqual([true, "A statement is still running"]);
  });

  test("a failed Generate shows its message on the error line until dismissed", async () => {
    const fake = registryFake();
    fake.fail("explorer_methods", { kind: "query", message: "Methods failed." });
    renderPanel(fake);
    await settle();
    await click("p:aws");
    await click("s:aws.ec2");
    fireEvent.click(within(await openMenu("r:aws.ec2.instances")).getByRole("menuitem", { name: "Generate SELECT" }));
    await settle();
    expect(screen.getByText("Methods failed.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByText("Methods failed.")).toBeNull();
  });

  test("a right click on a group opens no menu", async () => {
    renderPanel();
    await settle();
    for (const id of ["p:aws", "s:aws.ec2", "r:aws.ec2.instances"]) await click(id);
    fireEvent.contextMenu(row("fg:aws.ec2.instances")!);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  test("a newer registry version shows the badge and the update item, which runs the pull", async () => {
    const { onRunStatement } = renderPanel();
    await settle();
    expect(within(row("p:aws")!).getByText("UPDATE").title).toBe("The registry has v1.2.0. Installed: v1.0.0");
    expect(within(row("p:github")!).queryByText("UPDATE")).toBeNull();
    fireEvent.click(within(await openMenu("p:aws")).getByRole("menuitem", { name: "Update to v1.2.0" }));
    expect(onRunStatement).toHaveBeenCalledWith("REGISTRY PULL aws;", false);
  });

  test("the update check reports the providers with a newer version", async () => {
    const { ref } = renderPanel();
    await settle();
    await act(async () => ref.current!.checkUpdates());
    expect(screen.getByText("The registry has a newer version of aws. Update it from its menu.")).toBeTruthy();
  });

  test("an update check superseded by a newer one changes nothing when it ends", async () => {
    const fake = registryFake();
    const { ref } = renderPanel(fake);
    await settle();
    const first = fake.hold("explorer_registry");
    void ref.current!.checkUpdates();
    fake.reply("explorer_registry", [{ name: "aws", version: "v1.0.0" }]);
    await act(async () => ref.current!.checkUpdates());
    await settle();
    await act(async () => first.reject({ kind: "query", message: "REGISTRY LIST failed." }));
    await settle();
    expect(screen.queryByText("REGISTRY LIST failed.")).toBeNull();
    expect(screen.getByText("Every installed provider is at the version the registry has.")).toBeTruthy();
  });

  test("a registry failure fills the add-provider dialog; Escape closes it and reopening asks again", async () => {
    const fake = registryFake();
    const { ref } = renderPanel(fake);
    await settle();
    fake.fail("explorer_registry", { kind: "query", message: "REGISTRY LIST failed." });
    act(() => ref.current!.addProvider());
    await settle();
    expect(within(screen.getByRole("dialog", { name: "Add provider" })).getByText("REGISTRY LIST failed.")).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    const calls = fake.callsOf("explorer_registry").length;
    act(() => ref.current!.addProvider());
    await settle();
    expect(fake.callsOf("explorer_registry")).toHaveLength(calls + 1);
  });

  test("the add-provider dialog lists the registry, marks installed ones and installs", async () => {
    const { ref, onRunStatement } = renderPanel();
    await settle();
    act(() => ref.current!.addProvider());
    await settle();
    const dialog = screen.getByRole("dialog", { name: "Add provider" });
    fireEvent.change(within(dialog).getByLabelText("Search providers"), { target: { value: "  A " } });
    expect(within(dialog).getAllByRole("listitem").map((li) => li.textContent)).toEqual(["awsv1.2.0installed", "azure2.0.0Install"]);
    fireEvent.click(within(dialog).getByRole("button", { name: "Install" }));
    expect(onRunStatement).toHaveBeenCalledWith("REGISTRY PULL azure;", false);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("ExplorerPanel filter and go-to", () => {
  test("filtering loads the services, shows matches expanded, and Escape clears", async () => {
    const { fake } = renderPanel();
    await settle();
    const input = screen.getByLabelText("Filter the tree");
    fireEvent.change(input, { target: { value: "EC" } });
    await settle();
    expect(fake.callsOf("explorer_services")).toHaveLength(2);
    expect(rowIds()).toEqual(["p:aws", "s:aws.ec2"]);
    expect(row("p:aws")!.getAttribute("aria-expanded")).toBe("true");
    expect(screen.getByRole("status").textContent).toBe("Resources are searched in opened services. Enter reads the other 1.");
    fireEvent.keyDown(input, { key: "Enter" });
    await settle();
    expect(fake.callsOf("explorer_resources")).toHaveLength(1);
    fireEvent.change(input, { target: { value: "nothing-like-it" } });
    await settle();
    expect(screen.getByText("Nothing that has been loaded matches.")).toBeTruthy();
    fireEvent.keyDown(input, { key: "Escape" });
    await settle();
    expect(rowIds()).toEqual(["p:aws", "p:github"]);
  });

  test("go-to opens the path, selects and focuses the resource, and clears the filter", async () => {
    const { ref } = renderPanel();
    await settle();
    fireEvent.change(screen.getByLabelText("Filter the tree"), { target: { value: "git" } });
    act(() => ref.current!.jump());
    const box = screen.getByLabelText("Go to resource");
    fireEvent.change(box, { target: { value: "AWS.ec2.instances;" } });
    fireEvent.keyDown(box, { key: "Enter" });
    await settle();
    await settle();
    expect(screen.queryByLabelText("Go to resource")).toBeNull();
    expect((screen.getByLabelText("Filter the tree") as HTMLInputElement).value).toBe("");
    expect(document.activeElement).toBe(row("r:aws.ec2.instances"));
    expect(scrolled).toContain(row("r:aws.ec2.instances"));
    expect(row("r:aws.ec2.instances")!.getAttribute("aria-selected")).toBe("true");
  });

  test.each([
    ["Escape", (box: HTMLElement) => fireEvent.keyDown(box, { key: "Escape" })],
    ["the input losing the focus", (box: HTMLElement) => fireEvent.blur(box)],
  ])("a lookup that ends after %s closed the box goes nowhere", async (_how, close) => {
    const fake = registryFake();
    const held = fake.hold("explorer_services");
    const { ref } = renderPanel(fake);
    await settle();
    act(() => ref.current!.jump());
    const box = screen.getByLabelText("Go to resource");
    fireEvent.change(box, { target: { value: "aws.ec2" } });
    fireEvent.keyDown(box, { key: "Enter" });
    close(box);
    expect(screen.queryByLabelText("Go to resource")).toBeNull();
    await act(async () => held.resolve([{ name: "ec2", id: "", title: "", description: "" }]));
    await settle();
    expect(row("p:aws")!.getAttribute("aria-expanded")).toBe("false");
    expect(document.querySelector('[aria-selected="true"]')).toBeNull();
  });

  test("go-to shows its failure and keeps the box open", async () => {
    const { ref } = renderPanel();
    await settle();
    act(() => ref.current!.jump());
    const box = screen.getByLabelText("Go to resource");
    fireEvent.change(box, { target: { value: "aws.s3" } });
    fireEvent.keyDown(box, { key: "Enter" });
    await settle();
    expect(screen.getByText("aws has no service named s3.")).toBeTruthy();
  });
});
