import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { HistoryEntry } from "../backend";
import { execCommandLine, posixQuote, powershellQuote } from "./commandLine";
import { groupHistory, relativeAge } from "./groupHistory";

const entry = (sql: string, timestampMs: number, outcome = "ok"): HistoryEntry => ({
  sql,
  timestampMs,
  outcome,
  rows: null,
  elapsedMs: 1,
  error: null,
});

describe("history lines", () => {
  it("shows a statement once, with its newest run's time and outcome", () => {
    const lines = groupHistory([entry("SELECT 1", 10, "error"), entry(" SELECT 1 ", 30, "error"), entry("SELECT 1", 20)], "");
    expect(lines).toEqual([{ sql: "SELECT 1", timestampMs: 30, outcome: "error" }]);
    const later = groupHistory([entry("SELECT 1", 30, "error"), entry("SELECT 1", 30, "ok")], "");
    expect(later[0].outcome).toBe("ok");
  });

  it("keeps statements that differ in case or inner white space apart, and drops blank ones", () => {
    const lines = groupHistory([entry("select 1", 1), entry("SELECT 1", 2), entry("SELECT  1", 3), entry("  ", 4)], "");
    expect(lines.map((l) => l.sql)).toEqual(["SELECT  1", "SELECT 1", "select 1"]);
  });

  it("sorts newest first, equal times in first-seen order", () => {
    const lines = groupHistory([entry("a", 5), entry("b", 9), entry("c", 5)], "");
    expect(lines.map((l) => l.sql)).toEqual(["b", "a", "c"]);
  });

  it.each([
    ["show", ["SHOW PROVIDERS", "show services in x"]],
    ["  SHOW ", ["SHOW PROVIDERS", "show services in x"]],
    ["   ", ["SELECT 1", "SHOW PROVIDERS", "show services in x"]],
    ["nothing", []],
  ])("search %j", (search, expected) => {
    const entries = [entry("show services in x", 1), entry("SHOW PROVIDERS", 2), entry("SELECT 1", 3)];
    expect(groupHistory(entries, search).map((l) => l.sql).sort()).toEqual([...expected].sort());
  });
});

describe("relative ages", () => {
  const now = 1_000_000_000;
  it.each([
    [-5, "just now"],
    [0, "just now"],
    [59.4, "just now"],
    [59.5, "1 min ago"],
    [89, "1 min ago"],
    [90, "2 min ago"],
    [3570, "1 h ago"],
    [23 * 3600, "23 h ago"],
    [36 * 3600, "2 d ago"],
  ])("%d s → %s", (seconds, text) => expect(relativeAge(now - seconds * 1000, now)).toBe(text));
});

// Runs a POSIX shell word through a tiny reader of single quotes, $'...' and backslashes,
// to check that quoting gives back exactly the text.
function unquotePosix(word: string): string {
  let out = "";
  let i = 0;
  while (i < word.length) {
    if (word.startsWith("$'", i)) {
      i += 2;
      while (word[i] !== "'") {
        if (word[i] === "\\") {
          const kind = word[i + 1];
          if (kind === "x") out += String.fromCharCode(parseInt(word.slice(i + 2, i + 4), 16)), (i += 4);
          else if (kind === "u") out += String.fromCharCode(parseInt(word.slice(i + 2, i + 6), 16)), (i += 6);
          else out += ({ n: "\n", t: "\t" } as Record<string, string>)[kind] ?? kind, (i += 2);
        } else out += word[i++];
      }
      i++;
    } else if (word[i] === "'") {
      const end = word.indexOf("'", i + 1);
      out += word.slice(i + 1, end);
      i = end + 1;
    } else if (word[i] === "\\") {
      out += word[i + 1];
      i += 2;
    } else throw new Error(`unquoted character ${JSON.stringify(word[i])} in ${word}`);
  }
  return out;
}

describe("copy as command line", () => {
  it.each([
    ["O'Brien"],
    ["plain"],
    ["$(rm -rf ~) `id` $HOME; echo hi && ls | cat > x"],
    ["multi\nline"],
    ["bell\u0007 cr\r esc\u001b[201~\nrm -rf ~\n"],
    ["tab\there ^C\u0003 del\u007f c1\u009b"],
    ["'; touch pwned; '"],
    ["\\ back \\' slash"],
  ])("POSIX quoting gives back exactly %j", (text) => {
    const quoted = posixQuote(text);
    expect(unquotePosix(quoted)).toBe(text);
    expect(quoted).not.toMatch(/[\u0000-\u0009\u000b-\u001f\u007f-\u009f]/);
  });

  it("hands bash exactly the words written, whatever the statement holds", () => {
    const sql = "SELECT 'O''Brien', $(id), `id`; -- \u0003\r\n\u001b[201~\ntouch /tmp/pwned\n";
    const line = execCommandLine("posix", { binary: "f", approot: "/d i r", envFile: "/e'f", sql });
    const script = `f() { printf '%s\\0' "$@"; }; ${line}`;
    const words = execFileSync("bash", ["-c", script], { encoding: "utf8" }).split("\0").slice(0, -1);
    expect(words).toEqual(["exec", "--approot", "/d i r", "--env.file", "/e'f", "--", sql.trim()]);
  });

  // Debian's sh (dash) has no $'...' form: it reads $ and then a plain single-quoted
  // word, so a bare quote inside would end the word there and run what follows.
  it.each(["bash", "dash"])("in %s a statement with control characters stays one word and runs nothing", (shell) => {
    const marker = join(mkdtempSync(join(tmpdir(), "copy-cli-")), "pwned");
    const sql = `SELECT 1 \u0001'; touch ${marker}; #`;
    const line = execCommandLine("posix", { binary: "f", sql });
    const script = `f() { printf '%s\\0' "$@"; }; ${line}`;
    const words = execFileSync(shell, ["-c", script], { encoding: "utf8" }).split("\0").slice(0, -1);
    expect(existsSync(marker)).toBe(false);
    expect(words.slice(0, 2)).toEqual(["exec", "--"]);
    expect(words).toHaveLength(3);
    if (shell === "bash") expect(words[2]).toBe(sql);
  });

  it("quotes O'Brien as one POSIX word with an escaped quote outside the quotes", () => {
    expect(posixQuote("O'Brien")).toBe("'O'\\''Brien'");
    expect(powershellQuote("O'Brien")).toBe("'O''Brien'");
  });

  it.each([
    [
      "all flags",
      { binary: "/opt/vor lane/vorlane", approot: "/home/u/.vorlane", envFile: "/home/u/.env", sql: "  SELECT 'x';  " },
      "'/opt/vor lane/vorlane' exec --approot '/home/u/.vorlane' --env.file '/home/u/.env' -- 'SELECT '\\''x'\\'';'",
    ],
    ["no flags", { binary: "/usr/bin/vorlane", approot: null, envFile: "", sql: "SHOW PROVIDERS" }, "'/usr/bin/vorlane' exec -- 'SHOW PROVIDERS'"],
  ])("POSIX command line: %s", (_name, inputs, line) => expect(execCommandLine("posix", inputs)).toBe(line));

  it("PowerShell: one line without double quotes or with a line starting '@, else a temporary-file script", () => {
    const base = { binary: "C:\\v\\vorlane.exe", approot: "C:\\data", envFile: null };
    expect(execCommandLine("powershell", { ...base, sql: "SELECT 'a'" })).toBe(
      "& 'C:\\v\\vorlane.exe' exec --approot 'C:\\data' -- 'SELECT ''a'''",
    );
    expect(execCommandLine("powershell", { ...base, sql: 'SELECT "x-y"\n\'@ z' })).toBe(
      "& 'C:\\v\\vorlane.exe' exec --approot 'C:\\data' -- 'SELECT \"x-y\"\n''@ z'",
    );
    expect(execCommandLine("powershell", { ...base, sql: 'SELECT "x-y" FROM t' }).split("\n")).toEqual([
      "$query = New-TemporaryFile",
      "[IO.File]::WriteAllText($query.FullName, @'",
      'SELECT "x-y" FROM t',
      "'@)",
      "& 'C:\\v\\vorlane.exe' exec --approot 'C:\\data' -i $query.FullName",
      "Remove-Item $query",
    ]);
  });
});
