import { FakeBackend } from "./fakeClient";
import { toUiError } from "./uiError";

describe("FakeBackend", () => {
  test("an unscripted command is refused like the shell refuses an unknown one", async () => {
    const failure = await new FakeBackend().invoke("no_such_command").catch((e: unknown) => e);
    expect(toUiError(failure)).toEqual({ kind: "internal", message: "Command no_such_command not found" });
  });

  test("a held call streams on its channel and settles when told", async () => {
    const fake = new FakeBackend();
    const turn = fake.hold("agent_send");
    const seen: string[] = [];
    const reply = fake.client.agent.send("hi", (m) => seen.push(m.event));
    fake.emitOn("agent_send", { event: "assistantText", data: { text: "a" } });
    fake.emitOn("agent_send", { event: "notice", data: { message: "b" } });
    turn.resolve({ steps: 1 });
    await expect(reply).resolves.toEqual({ steps: 1 });
    expect(seen).toEqual(["assistantText", "notice"]);
  });

  test("engine_restart walks through starting to running", async () => {
    const fake = new FakeBackend();
    const states: string[] = [];
    await fake.client.onEngineStatus((s) => states.push(s.state));
    await expect(fake.client.engineRestart()).resolves.toMatchObject({ state: "running" });
    expect(states).toEqual(["starting", "running"]);
  });
});
