import { act, fireEvent, screen } from "@testing-library/react";
import { FakeBackend } from "../backend/fakeClient";
import { fakeStatus } from "../backend/fakeData";
import type { Settings } from "../backend/types";
import { flushPromises, renderWithBackend } from "../testing/renderWithBackend";
import { AboutDialog } from "./AboutDialog";
import { SettingsDialog } from "./SettingsDialog";

const stored: Settings = { enginePath: "/opt/vorlane", envFile: null, approot: null, safetyMode: "safe", inference: null };

function openSettings(fake = new FakeBackend(), section: "engine" | "model" = "engine") {
  fake.reply("settings_get", { settings: stored, warning: "The settings file x could not be read and defaults are in use: bad" });
  const onClose = vi.fn();
  const view = renderWithBackend(
    <SettingsDialog status={fakeStatus("running")} section={section} onClose={onClose}>
      <select aria-label="Backend" />
    </SettingsDialog>,
    fake,
  );
  return { ...view, onClose };
}

const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
const saveButton = () => screen.getByRole("button", { name: /Save engine settings|Saving/ }) as HTMLButtonElement;

describe("SettingsDialog", () => {
  test("loads the fields and warning; Save waits for a real change", async () => {
    openSettings();
    expect(saveButton().disabled).toBe(true);
    await act(flushPromises);
    expect(field("vorlane location").value).toBe("/opt/vorlane");
    expect(screen.getByText(/could not be read/)).toBeTruthy();
    fireEvent.change(field("vorlane location"), { target: { value: " /opt/vorlane " } });
    expect(saveButton().disabled).toBe(true);
    fireEvent.change(field("Credentials file"), { target: { value: "/home/u/.env" } });
    expect(saveButton().disabled).toBe(false);
  });

  test("saving sends the cleaned fields, shows Saving, then refills from the answer", async () => {
    const fake = new FakeBackend();
    const held = fake.hold("settings_save");
    openSettings(fake);
    await act(flushPromises);
    fireEvent.change(field("vorlane location"), { target: { value: '"/usr/bin/vorlane"' } });
    fireEvent.change(field("Engine data folder"), { target: { value: "  " } });
    fireEvent.click(saveButton());
    expect(saveButton().textContent).toBe("Saving");
    expect(fake.callsOf("settings_save")[0].args.settings).toEqual({ ...stored, enginePath: '"/usr/bin/vorlane"' });
    await act(async () => held.resolve({ ...stored, enginePath: "/usr/bin/vorlane" }));
    expect(field("vorlane location").value).toBe("/usr/bin/vorlane");
    expect(saveButton().textContent).toBe("Save engine settings");
    expect(saveButton().disabled).toBe(true);
  });

  test("a failed save shows its message and keeps what was typed", async () => {
    const fake = new FakeBackend();
    fake.fail("settings_save", { kind: "settings", message: "Could not write /x/settings.json: denied" });
    openSettings(fake);
    await act(flushPromises);
    fireEvent.change(field("vorlane location"), { target: { value: "/bad" } });
    await act(async () => fireEvent.click(saveButton()));
    expect(screen.getByText("Could not write /x/settings.json: denied")).toBeTruthy();
    expect(field("vorlane location").value).toBe("/bad");
  });

  test("closes on Escape and on a press on the scrim, not on a press inside the panel", async () => {
    const { onClose, container } = openSettings();
    await act(flushPromises);
    fireEvent.mouseDown(screen.getByRole("dialog", { name: "Settings" }));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(container.ownerDocument.querySelector(".bg-scrim")!);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  test("the model section focuses the assistant's first field", async () => {
    openSettings(new FakeBackend(), "model");
    expect(document.activeElement).toBe(screen.getByLabelText("Backend"));
  });

  test("the assistant's settings arriving after opening on the model section take the focus", () => {
    const { rerender } = renderWithBackend(<SettingsDialog status={fakeStatus("running")} section="model" onClose={() => {}} />);
    expect(document.activeElement).toBe(document.body);
    rerender(
      <SettingsDialog status={fakeStatus("running")} section="model" onClose={() => {}}>
        <input aria-label="Model" />
      </SettingsDialog>,
    );
    expect(document.activeElement).toBe(screen.getByLabelText("Model"));
  });

  test("the engine section focuses nothing", () => {
    openSettings(new FakeBackend(), "engine");
    expect(document.activeElement).toBe(document.body);
  });
});

describe("AboutDialog", () => {
  test("shows Not known until the shell answers, the engine version, and opens links", async () => {
    const fake = new FakeBackend();
    fake.version = "0.1.0";
    renderWithBackend(<AboutDialog status={fakeStatus("failed")} onClose={() => {}} />, fake);
    expect(screen.getByText("Not known")).toBeTruthy();
    expect(screen.getByText("Not found")).toBeTruthy();
    await act(flushPromises);
    expect(screen.getByText("0.1.0")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Report an issue" }));
    expect(fake.callsOf("open_link")[0].args).toEqual({ link: "issues" });
  });
});
