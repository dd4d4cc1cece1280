import { act, waitFor } from "@testing-library/react";
import { FakeBackend } from "../backend/fakeClient";
import { fakeStatus } from "../backend/fakeData";
import { flushPromises, renderHookWithBackend } from "../testing/renderWithBackend";
import { useEngineStatus } from "./useEngineStatus";

describe("useEngineStatus", () => {
  test("starts as starting, subscribes first, then takes the reply", async () => {
    const fake = new FakeBackend();
    fake.status = fakeStatus("failed", { error: "boom" });
    const { result } = renderHookWithBackend(useEngineStatus, fake);
    expect(result.current.state).toBe("starting");
    await waitFor(() => expect(result.current.state).toBe("failed"));
    expect(fake.calls.map((c) => c.command)).toEqual(["engine_status"]);
    expect(fake.listenerCount()).toBe(1);
  });

  test("an event that arrives before the first reply is not overwritten by that reply", async () => {
    const fake = new FakeBackend();
    const reply = fake.hold("engine_status");
    const { result } = renderHookWithBackend(useEngineStatus, fake);
    await waitFor(() => expect(fake.callsOf("engine_status")).toHaveLength(1));
    act(() => fake.emitEngineStatus(fakeStatus("running")));
    expect(result.current.state).toBe("running");
    await act(async () => {
      reply.resolve(fakeStatus("starting"));
      await flushPromises();
    });
    expect(result.current.state).toBe("running");
  });

  test("every later event replaces the held status", async () => {
    const { result, fake } = renderHookWithBackend(useEngineStatus);
    await waitFor(() => expect(result.current.state).toBe("running"));
    for (const state of ["starting", "failed", "stopped", "running"] as const) {
      act(() => fake.emitEngineStatus(fakeStatus(state)));
      expect(result.current.state).toBe(state);
    }
  });

  test("unmounting before the subscription resolves unsubscribes at once and asks nothing", async () => {
    const fake = new FakeBackend();
    const release = fake.holdListen();
    const { unmount } = renderHookWithBackend(useEngineStatus, fake);
    unmount();
    await act(async () => {
      release();
      await flushPromises();
    });
    expect(fake.listenerCount()).toBe(0);
    expect(fake.callsOf("engine_status")).toHaveLength(0);
  });

  test("unmounting after the subscription removes the listener", async () => {
    const { fake, unmount } = renderHookWithBackend(useEngineStatus);
    await waitFor(() => expect(fake.callsOf("engine_status")).toHaveLength(1));
    unmount();
    expect(fake.listenerCount()).toBe(0);
  });

  test("a failed first reply is ignored until the next event", async () => {
    const fake = new FakeBackend().fail("engine_status", { kind: "internal", message: "x" });
    const { result } = renderHookWithBackend(useEngineStatus, fake);
    await act(flushPromises);
    expect(result.current.state).toBe("starting");
    act(() => fake.emitEngineStatus(fakeStatus("stopped")));
    expect(result.current.state).toBe("stopped");
  });
});
