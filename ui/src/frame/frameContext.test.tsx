import { act, render, renderHook, screen } from "@testing-library/react";
import { FakeBackend } from "../backend/fakeClient";
import {
  FrameContexts,
  useChatService,
  useFrameState,
  useFrameStore,
  useFrameSummary,
  useRefreshToken,
  useStatementRunService,
  useSteadyServices,
} from "./frameContext";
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
  ["useSteadyServices", () => useSteadyServices()],
  ["useStatementRunService", () => useStatementRunService()],
  ["useChatService", () => useChatService()],
  ["useFrameSummary", () => useFrameSummary()],
])("%s outside the frame throws", (_name, hook) => {
  const quiet = vi.spyOn(console, "error").mockImplementation(() => undefined);
  expect(() => renderHook(hook)).toThrow(/needs the frame's provider/);
  quiet.mockRestore();
});

test("a streaming run renders only the views of the run, and a streaming answer only those of the chat", () => {
  const store = new FrameStore(new FakeBackend().client, noWidthStorage);
  const steady = { status: { state: "running" }, tabs: {}, library: {}, isMac: false, explorer: { current: null } };
  const run = (running: boolean) => ({ state: { running }, run: vi.fn(), stopWaiting: vi.fn() });
  const chat = (busy: boolean) => ({ chat: { items: [], busy, next: 0 } });
  const renders = { steady: 0, run: 0, chat: 0, summary: 0 };
  const counting = (name: keyof typeof renders, hook: () => unknown) =>
    function View() {
      hook();
      renders[name] += 1;
      return null;
    };
  const views = [
    counting("steady", useSteadyServices),
    counting("run", useStatementRunService),
    counting("chat", useChatService),
    counting("summary", useFrameSummary),
  ].map((View, i) => <View key={i} />);
  const show = (services: object) => <FrameContexts store={store} services={services as never}>{views}</FrameContexts>;
  const page = render(show({ ...steady, statementRun: run(true), chat: chat(false) }));
  page.rerender(show({ ...steady, statementRun: run(true), chat: chat(false) }));
  expect(renders).toEqual({ steady: 1, run: 2, chat: 2, summary: 1 });
  page.rerender(show({ ...steady, statementRun: run(false), chat: chat(true) }));
  expect(renders).toEqual({ steady: 1, run: 3, chat: 3, summary: 2 });
});
