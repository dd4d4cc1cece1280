import { act, fireEvent, screen, within } from "@testing-library/react";
import { FakeBackend } from "../backend/fakeClient";
import { fakeStatus } from "../backend/fakeData";
import { flushPromises, renderWithBackend } from "../testing/renderWithBackend";
import { EndpointButton } from "./EndpointButton";
import { EngineBanner } from "./EngineBanner";
import { EngineDetails } from "./EngineDetails";
import { initialEngineStatus } from "./engineStatus";
import { StatusBar } from "./StatusBar";

const noop = () => {};

describe("StatusBar", () => {
  test("before any report it shows a spinner and 'Engine starting'", () => {
    const { container } = renderWithBackend(<StatusBar status={initialEngineStatus} restarting={false} onRestart={noop} />);
    expect(screen.getByRole("status").textContent).toBe("Engine starting");
    expect(container.querySelector(".animate-wb-spin")).not.toBeNull();
  });

  test.each([
    ["running with an endpoint and no version", fakeStatus("running", { version: null }), "127.0.0.1:5444", null],
    ["starting with an endpoint", fakeStatus("starting", { endpoint: "127.0.0.1:5444", version: "1.2" }), null, "vorlane v1.2"],
    ["failed", fakeStatus("failed", { endpoint: "127.0.0.1:5444" }), null, null],
  ])("%s", (_name, status, endpoint, version) => {
    renderWithBackend(<StatusBar status={status} restarting={false} onRestart={noop} />);
    expect(screen.queryByText("127.0.0.1:5444") !== null).toBe(endpoint !== null);
    expect(screen.queryByText(/^vorlane v/)?.textContent ?? null).toBe(version);
  });

  test("a restart in flight while running shows the spinner with 'Engine running' and disables restart", () => {
    const { container } = renderWithBackend(<StatusBar status={fakeStatus("running")} restarting onRestart={noop} />);
    expect(screen.getByRole("status").textContent).toBe("Engine running");
    expect(container.querySelector("footer .animate-wb-spin")).not.toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Engine details" }));
    expect(screen.getByRole("button", { name: "Restart engine" })).toHaveProperty("disabled", true);
  });

  test("restart from the details closes the popover, then restarts", () => {
    const onRestart = vi.fn();
    renderWithBackend(<StatusBar status={fakeStatus("failed")} restarting={false} onRestart={onRestart} />);
    fireEvent.click(screen.getByRole("button", { name: "Engine details" }));
    fireEvent.click(screen.getByRole("button", { name: "Restart engine" }));
    expect(onRestart).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("EngineDetails", () => {
  test("null values read 'Not known' and a null source drops its note", () => {
    render(fakeStatus("stopped", { location: "/opt/vorlane", locationSource: null }));
    expect(screen.getAllByText("Not known")).toHaveLength(3);
    expect(screen.getByText("/opt/vorlane")).toBeTruthy();
    expect(screen.queryByText(/^Found via/)).toBeNull();
  });

  test("a known source reads 'Found via' it; the version gets a v", () => {
    render(fakeStatus("running"));
    expect(screen.getByText("Found via PATH")).toBeTruthy();
    expect(screen.getByText("v0.9.4")).toBeTruthy();
  });

  function render(status: ReturnType<typeof fakeStatus>) {
    renderWithBackend(<EngineDetails status={status} busy={false} onRestart={noop} />);
  }
});

describe("EngineBanner", () => {
  test("draws nothing unless the engine failed", () => {
    for (const state of ["stopped", "starting", "running"] as const) {
      const { container, unmount } = renderWithBackend(<EngineBanner status={fakeStatus(state)} onRetry={noop} onOpenSettings={noop} />);
      expect(container.textContent).toBe("");
      unmount();
    }
  });

  test("a failure without a reason says so, and offers no output toggle without output", () => {
    renderWithBackend(<EngineBanner status={fakeStatus("failed")} onRetry={noop} onOpenSettings={noop} />);
    expect(screen.getByText("No reason was reported.")).toBeTruthy();
    expect(screen.queryByText("Show engine output")).toBeNull();
  });

  test("the reason and the output are text, never markup", () => {
    const status = fakeStatus("failed", { error: "<img src=x onerror=alert(1)>", logTail: ["<b>a</b>", "b"] });
    const { container } = renderWithBackend(<EngineBanner status={status} onRetry={noop} onOpenSettings={noop} />);
    fireEvent.click(screen.getByText("Show engine output"));
    expect(container.querySelector("img, b")).toBeNull();
    expect(screen.getByText("<img src=x onerror=alert(1)>")).toBeTruthy();
    expect(container.querySelector("pre")?.textContent).toBe("<b>a</b>\nb");
    fireEvent.click(screen.getByText("Hide engine output"));
    expect(container.querySelector("pre")).toBeNull();
  });

  test("its buttons call retry and open settings", () => {
    const onRetry = vi.fn();
    const onOpenSettings = vi.fn();
    renderWithBackend(<EngineBanner status={fakeStatus("failed")} onRetry={onRetry} onOpenSettings={onOpenSettings} />);
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    fireEvent.click(screen.getByRole("button", { name: "Open settings" }));
    expect([onRetry.mock.calls.length, onOpenSettings.mock.calls.length]).toEqual([1, 1]);
  });
});

describe("EndpointButton", () => {
  test.each([["127.0.0.1"], ["127.0.0.1:123456"]])("%j is plain text with its tooltip", (endpoint) => {
    renderWithBackend(<EndpointButton endpoint={endpoint} />);
    expect(screen.queryByRole("button")).toBeNull();
    expect(screen.getByText(endpoint).getAttribute("title")).toBe("Address statements are sent to");
  });

  test("a host and port copies the connection string and shows feedback for a while", async () => {
    const { fake } = renderWithBackend(<EndpointButton endpoint="[::1]:5444" feedbackMs={30} />);
    const button = screen.getByRole("button");
    expect(button.getAttribute("title")).toMatch(/connection string:\npostgres:\/\/vorlane@\[::1\]:5444\/vorlane\?sslmode=disable$/);
    await act(async () => {
      fireEvent.click(button);
      await flushPromises();
    });
    expect(within(button).getByRole("status").textContent).toBe("Connection string copied");
    expect(fake.callsOf("clipboard_write_text")[0].args.text).toBe("postgres://vorlane@[::1]:5444/vorlane?sslmode=disable");
    await act(() => new Promise((resolve) => setTimeout(resolve, 60)));
    expect(button.textContent).toBe("[::1]:5444");
  });

  test("a refused clipboard reads 'Could not copy to the clipboard'", async () => {
    const fake = new FakeBackend().fail("clipboard_write_text", { kind: "internal", message: "no" });
    renderWithBackend(<EndpointButton endpoint="127.0.0.1:5444" />, fake);
    await act(async () => {
      fireEvent.click(screen.getByRole("button"));
      await flushPromises();
    });
    expect(screen.getByRole("status").textContent).toBe("Could not copy to the clipboard");
  });
});
