import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { FakeBackend } from "../backend/fakeClient";
import { fakeRunSummary, fakeStatus } from "../backend/fakeData";
import { giveRangesBoxes } from "../testing/layoutShims";
import { flushPromises, renderWithBackend } from "../testing/renderWithBackend";
import { App } from "./App";

const visibleView = (container: HTMLElement) =>
  container.querySelector("[data-view]:not(.hidden)")?.getAttribute("data-view");

const ctrl = (key: string, extra: Partial<KeyboardEventInit> = {}) =>
  fireEvent.keyDown(window, { key, ctrlKey: true, ...extra });

async function renderApp(fake = new FakeBackend()) {
  localStorage.clear();
  const rendered = renderWithBackend(<App />, fake);
  await act(flushPromises);
  return rendered;
}

const entryDisabled = (id: string) => document.querySelector(`[data-command="${id}"]`)?.getAttribute("aria-disabled") === "true";

function chooseMenu(menu: string, command: string) {
  fireEvent.click(screen.getByRole("menuitem", { name: menu }));
  fireEvent.click(document.querySelector(`[data-command="${command}"]`)!);
}

beforeAll(giveRangesBoxes);

// The first render loads the editor, which is slow on a busy machine.
describe("App", { timeout: 30_000 }, () => {
  test("starts on the chat view with every view mounted and switches by shortcut and sidebar", async () => {
    const { container } = await renderApp();
    expect(container.querySelectorAll("[data-view]")).toHaveLength(4);
    expect(visibleView(container)).toBe("chat");
    ctrl("2");
    expect(visibleView(container)).toBe("explorer");
    ctrl("3", { altKey: true });
    expect(visibleView(container)).toBe("explorer");
    fireEvent.click(screen.getByRole("button", { name: "Library" }));
    expect(visibleView(container)).toBe("library");
    expect(screen.getByRole("button", { name: "Library" }).getAttribute("aria-current")).toBe("page");
    ctrl("n");
    expect(visibleView(container)).toBe("chat");
  });

  test("a tab opened by Ctrl+T or by the strip's New tab button takes the keyboard focus", async () => {
    await renderApp();
    const editorTabs = () => within(screen.getByRole("tablist", { name: "Editor tabs" })).getAllByRole("tab");
    const focusedPanel = () => document.activeElement?.closest('[role="tabpanel"]');
    const activePanel = () => document.querySelector('[role="tabpanel"]:not([hidden])');
    ctrl("t");
    await act(flushPromises);
    expect(editorTabs()).toHaveLength(2);
    expect(focusedPanel()).toBe(activePanel());
    fireEvent.click(screen.getByRole("button", { name: "New tab" }));
    await act(flushPromises);
    expect(editorTabs()).toHaveLength(3);
    expect(focusedPanel()).toBe(activePanel());
  });

  test("the sidebar collapses by shortcut and by its toggle", async () => {
    await renderApp();
    ctrl("b");
    fireEvent.click(screen.getByRole("button", { name: "Show menu" }));
    expect(screen.getByRole("button", { name: "Hide menu" })).toBeTruthy();
  });

  test("a theme chosen in the View menu is applied and stored", async () => {
    await renderApp();
    chooseMenu("View", "themeDark");
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    expect(localStorage.getItem("workbench.theme")).toBe("dark");
    chooseMenu("View", "themeLight");
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
  });

  test("the explorer width is written back to storage on mount", async () => {
    await renderApp();
    expect(localStorage.getItem("workbench.explorer.width")).toBe("300");
  });

  test("restart shows busy until the backend answers and disables the restart entries", async () => {
    const fake = new FakeBackend();
    const restart = fake.hold("engine_restart");
    await renderApp(fake);
    chooseMenu("File", "restartEngine");
    expect(fake.callsOf("engine_restart")).toHaveLength(1);
    fireEvent.click(screen.getByRole("menuitem", { name: "File" }));
    expect(entryDisabled("restartEngine")).toBe(true);
    await act(async () => {
      restart.reject({ kind: "internal", message: "ignored" });
      await flushPromises();
    });
    expect(entryDisabled("restartEngine")).toBe(false);
  });

  test("with two restarts in flight the engine stays busy until the second answers", async () => {
    const fake = new FakeBackend();
    fake.status = fakeStatus("failed");
    const answers: ((status: unknown) => void)[] = [];
    fake.handle("engine_restart", () => new Promise((resolve) => answers.push(resolve)));
    await renderApp(fake);
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(answers).toHaveLength(2);
    await act(async () => {
      answers[0](fakeStatus("running"));
      await flushPromises();
    });
    fireEvent.click(screen.getByRole("menuitem", { name: "File" }));
    expect(entryDisabled("restartEngine")).toBe(true);
    await act(async () => {
      answers[1](fakeStatus("running"));
      await flushPromises();
    });
    expect(entryDisabled("restartEngine")).toBe(false);
  });

  test("Settings opens by shortcut and closes on Escape; About opens from Help", async () => {
    await renderApp();
    ctrl(",");
    expect(screen.getByRole("dialog", { name: "Settings" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Settings" })).toBeNull();
    chooseMenu("Help", "about");
    expect(screen.getByRole("dialog", { name: "About Vorlane Workbench" })).toBeTruthy();
  });

  test("a run starts once; a second request while it runs does nothing; the run ends and the menu re-enables", async () => {
    const fake = new FakeBackend();
    const run = fake.hold("query_run");
    const { container } = await renderApp(fake);
    chooseMenu("Query", "run");
    expect(visibleView(container)).toBe("explorer");
    await waitFor(() => expect(fake.callsOf("query_run")).toHaveLength(1));
    expect(String(fake.callsOf("query_run")[0].args.sql)).toContain("SHOW PROVIDERS");
    fireEvent.click(screen.getByRole("menuitem", { name: "Query" }));
    expect(entryDisabled("run")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: /^Run$/ }));
    expect(fake.callsOf("query_run")).toHaveLength(1);
    await act(async () => {
      run.resolve(fakeRunSummary({ statements: 1, completed: 1 }));
      await flushPromises();
    });
    fireEvent.click(screen.getByRole("menuitem", { name: "Query" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Query" }));
    expect(entryDisabled("run")).toBe(false);
  });

  test("a failed engine shows the banner; Try again restarts", async () => {
    const fake = new FakeBackend();
    fake.status = fakeStatus("failed", { error: "The engine exited." });
    await renderApp(fake);
    expect(screen.getByRole("alert").textContent).toContain("The engine exited.");
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await act(flushPromises);
    expect(fake.callsOf("engine_restart")).toHaveLength(1);
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
