import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { beforeAll, describe, expect, test } from "vitest";
import { FakeBackend } from "../backend/fakeClient";
import { fakeAgentConfig } from "../backend/fakeData";
import { App } from "../frame/App";
import { giveRangesBoxes } from "../testing/layoutShims";
import { flushPromises, renderWithBackend } from "../testing/renderWithBackend";
import { libraryEntry } from "../library/testEntries";
import { finished, started, summary, table, text } from "./model/testEvents";

// The chat, library and activity views inside the frame, on the fake backend.

const visibleView = (container: HTMLElement) => container.querySelector("[data-view]:not(.hidden)")?.getAttribute("data-view");
const message = () => screen.getByRole("textbox", { name: "Message" });

async function renderApp(fake: FakeBackend) {
  localStorage.clear();
  const rendered = renderWithBackend(<App />, fake);
  await act(flushPromises);
  return rendered;
}

function send(text: string) {
  fireEvent.change(message(), { target: { value: text } });
  fireEvent.keyDown(message(), { key: "Enter" });
}

beforeAll(giveRangesBoxes);

describe("chat in the frame", { timeout: 30_000 }, () => {
  test("without a model a message opens the assistant settings; saving one closes them and the message goes", async () => {
    const fake = new FakeBackend();
    await renderApp(fake);
    send("which providers?");
    const dialog = await screen.findByRole("dialog", { name: "Settings" });
    expect(message()).toHaveProperty("value", "which providers?");
    await waitFor(() => expect(document.activeElement).toBe(within(dialog).getByLabelText("Backend")));
    fireEvent.change(within(dialog).getByLabelText("Backend"), { target: { value: "openai_compatible" } });
    fireEvent.change(within(dialog).getByLabelText("Model"), { target: { value: "llama3" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Save model backend" }));
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Settings" })).toBeNull());
    expect(screen.getByRole("button", { name: "OpenAI-compatible, llama3" })).toBeTruthy();
    send("which providers?");
    await waitFor(() => expect(fake.callsOf("agent_send")).toHaveLength(1));
  });

  test("a turn: its table goes to the results panel, the activity reloads, the sidebar names the chat", async () => {
    const fake = new FakeBackend().reply("agent_config_get", fakeAgentConfig({ inference: { kind: "openai_compatible", model: "m", baseUrl: null, program: null, subagents: false } }));
    fake.handle("agent_send", (_args, call) => {
      call.emit(started("c1", "run_select_query", "SELECT name FROM providers"));
      call.emit(finished("c1", { table: table(["name"], [["aws"], ["github"]]) }));
      call.emit(text("Two providers are installed."));
      return summary();
    });
    const { container } = await renderApp(fake);
    const loadsBefore = fake.callsOf("activity_list").length;
    send("Which providers are installed?");
    await screen.findByText("Two providers are installed.");
    await waitFor(() => expect(fake.callsOf("activity_list").length).toBe(loadsBefore + 1));
    const nav = screen.getByRole("navigation", { name: "Main" });
    expect(within(nav).getByTitle("Which providers are installed?")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Open in the results grid" }));
    expect(visibleView(container)).toBe("explorer");
    expect(container.querySelector('[data-view="explorer"]')!.textContent).toContain("github");
  });

  test("the library's entries feed the suggestions; Open in editor puts the statement in a new tab", async () => {
    const entry = libraryEntry("aws/s3/public", { title: "Public buckets", providers: ["aws"], intentKeywords: ["list public buckets"] });
    const fake = new FakeBackend()
      .reply("library_index", { entries: [entry], buildId: "", fromCache: false })
      .reply("explorer_providers", [{ name: "aws", version: "1" }])
      .reply("library_document", { id: entry.id, markdown: "Text", statement: "SELECT 1" });
    const { container } = await renderApp(fake);
    await screen.findByRole("button", { name: "List public buckets" });
    fireEvent.click(screen.getByRole("button", { name: "Library" }));
    fireEvent.click(await screen.findByText("Public buckets"));
    await screen.findByText("Text");
    const tabsBefore = screen.getAllByRole("tab").length;
    fireEvent.click(screen.getAllByRole("button", { name: /Open in editor/ })[0]);
    expect(visibleView(container)).toBe("explorer");
    expect(screen.getAllByRole("tab")).toHaveLength(tabsBefore + 1);
  });
});
