import { act, render, renderHook, screen } from "@testing-library/react";
import { FakeBackend } from "../backend/fakeClient";
import { FrameContexts, useFrameServices, useFrameState, useFrameStore, useRefreshToken } from "./frameContext";
import { FrameStore } from "./frameStore";

const noWidthStorage = { read: () => 300, write: () => undefined };

test("a view reads its refresh token and renders again only when its own signals are raised", () => {
  const store = new FrameStore(new FakeBackend().client, noWidthStorage);
  let renders = 0;
  function Activity() {
    renders += 1;
    return <span data-testid="token">{useRefreshToken("activity")}</span>;
  }
  render(
    <FrameContexts store={store} services={{} as never}>
      <Activity />
    </FrameContexts>,
  );
  act(() => store.signal("providersChanged"));
  expect([screen.getByTestId("token").textContent, renders]).toEqual(["0", 1]);
  act(() => {
    store.signal("runEnded");
    store.signal("turnEnded");
  });
  expect([screen.getByTestId("token").textContent, renders]).toEqual(["2", 2]);
});

test.each<[string, () => unknown]>([
  ["useFrameStore", () => useFrameStore()],
  ["useFrameState", () => useFrameState((s) => s.view)],
  ["useFrameServices", () => useFrameServices()],
])("%s outside the frame throws", (_name, hook) => {
  const quiet = vi.spyOn(console, "error").mockImplementation(() => undefined);
  expect(() => renderHook(hook)).toThrow(/needs the frame's provider/);
  quiet.mockRestore();
});
