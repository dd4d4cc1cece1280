// The model API double as a child process for the real-window tests: started with a scenario of
// replies, it prints its base address; every request it receives is recorded as one JSON line.
//   const api = await startModelApi(binary, folder, replies);  ...  api.requests(); api.stop();
import { spawn } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

let started = 0;

export function startModelApi(binary, folder, replies) {
  const n = ++started;
  const scenario = join(folder, `model-api-${n}.json`);
  const record = join(folder, `model-api-${n}.jsonl`);
  writeFileSync(scenario, JSON.stringify({ replies }));
  const child = spawn(binary, ["--scenario", scenario, "--record", record], { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => {
      child.kill("SIGTERM");
      reject(new Error("the model API double did not start"));
    }, 15000);
    child.once("exit", (code) => reject(new Error(`the model API double exited with ${code}`)));
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const newline = out.indexOf("\n");
      if (newline === -1) return;
      clearTimeout(timer);
      child.removeAllListeners("exit");
      resolve({
        base: out.slice(0, newline).trim(),
        requests: () =>
          existsSync(record)
            ? readFileSync(record, "utf8").trim().split("\n").filter((l) => l !== "").map((l) => JSON.parse(l))
            : [],
        stop: () => new Promise((done) => {
          if (child.exitCode !== null) return done();
          child.once("exit", () => done());
          child.kill("SIGTERM");
        }),
      });
    });
  });
}
