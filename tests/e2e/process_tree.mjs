// Following a process by its PID through /proc files that every user may read (stat, cmdline),
// for processes whose environment is closed: the workbench is not dumpable, so a non-root user
// cannot read its /proc/<pid>/environ, nor write its clear_refs.
import { readdirSync, readFileSync } from "node:fs";

/** The parent PID and start time (clock ticks since boot) of a process, or null once it is gone. */
export function processStat(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, "latin1");
    // The fields after the command name in parentheses, which may itself hold blanks.
    const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
    return { ppid: Number(fields[1]), started: fields[19] };
  } catch {
    return null;
  }
}

/** The program a process runs (its first argument), or null once it is gone. */
export function processProgram(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "latin1").split("\0")[0];
  } catch {
    return null;
  }
}

/** The PIDs of the children of `parent` whose program matches `pattern`. */
export function childPids(parent, pattern) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    if (processStat(entry)?.ppid !== parent) continue;
    const program = processProgram(entry);
    if (program !== null && pattern.test(program)) found.push(Number(entry));
  }
  return found;
}

/**
 * The workbenches a WebKitWebDriver started, each followed by its PID from when it is first seen,
 * also once the driver has gone and it has another parent. A PID taken over by another process
 * (another start time) no longer counts.
 */
export class StartedWorkbenches {
  constructor(driverPid, pattern = /vorlane-workbench$/) {
    this.driverPid = driverPid;
    this.pattern = pattern;
    this.seen = new Map(); // pid -> start time
  }

  /** The PIDs of the workbenches still running. */
  running() {
    for (const pid of childPids(this.driverPid, this.pattern)) {
      if (!this.seen.has(pid)) this.seen.set(pid, processStat(pid)?.started);
    }
    return [...this.seen].filter(([pid, started]) => processStat(pid)?.started === started).map(([pid]) => pid);
  }
}
