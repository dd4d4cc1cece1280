// The "copy as CLI" text: a `vorlane exec` command line for the editor's statement.
// This program runs on Linux, so the button quotes for a POSIX shell.

export type ShellKind = "posix" | "powershell";

export interface CommandLineInputs {
  binary: string;
  approot?: string | null;
  envFile?: string | null;
  sql: string;
}

// Control characters other than line feed: pasted raw into a terminal, a carriage
// return, ^C or an escape sequence (such as the end of a bracketed paste) could end
// the quoted word early and run the rest of the text as commands.
const UNSAFE_FOR_PASTE = /[\u0000-\u0009\u000b-\u001f\u007f-\u009f\u2028\u2029]/;

function ansiCQuote(text: string): string {
  let out = "$'";
  for (const ch of text) {
    const code = ch.codePointAt(0)!;
    // A quote is written as \x27, never bare: a shell without $'...' (dash, Debian's sh)
    // reads this as a plain single-quoted word, which a bare quote would end early.
    if (ch === "'") out += "\\x27";
    else if (ch === "\\") out += "\\\\";
    else if (ch === "\n") out += "\\n";
    else if (ch === "\t") out += "\\t";
    else if (code < 0x20 || code === 0x7f) out += `\\x${code.toString(16).padStart(2, "0")}`;
    else if ((code >= 0x80 && code <= 0x9f) || code === 0x2028 || code === 0x2029)
      out += `\\u${code.toString(16).padStart(4, "0")}`;
    else out += ch;
  }
  return out + "'";
}

/**
 * Returns `text` as one POSIX shell word that expands to exactly `text`: single
 * quotes, with each inner single quote written as '\''. Text holding control
 * characters is written in $'...' form with escapes instead, so nothing raw reaches the terminal.
 */
export function posixQuote(text: string): string {
  if (UNSAFE_FOR_PASTE.test(text)) return ansiCQuote(text);
  return `'${text.replace(/'/g, `'\\''`)}'`;
}

/** Returns `text` as one PowerShell single-quoted string, inner single quotes doubled. */
export function powershellQuote(text: string): string {
  return `'${text.replace(/'/g, "''")}'`;
}

function flags(inputs: CommandLineInputs, quote: (text: string) => string): string[] {
  const words: string[] = [];
  if (inputs.approot) words.push(`--approot ${quote(inputs.approot)}`);
  if (inputs.envFile) words.push(`--env.file ${quote(inputs.envFile)}`);
  return words;
}

const joinWords = (words: string[]) => words.filter((word) => word !== "").join(" ");

/** Returns the command line that runs `sql` with the engine's exec command, quoted for `shell`. */
export function execCommandLine(shell: ShellKind, inputs: CommandLineInputs): string {
  const sql = inputs.sql.trim();
  if (shell === "posix") {
    return joinWords([`${posixQuote(inputs.binary)} exec`, ...flags(inputs, posixQuote), "--", posixQuote(sql)]);
  }
  const head = `& ${powershellQuote(inputs.binary)} exec`;
  const psFlags = flags(inputs, powershellQuote);
  if (!sql.includes('"') || sql.split("\n").some((line) => line.startsWith("'@"))) {
    return joinWords([head, ...psFlags, "--", powershellQuote(sql)]);
  }
  return [
    "$query = New-TemporaryFile",
    "[IO.File]::WriteAllText($query.FullName, @'",
    sql,
    "'@)",
    joinWords([head, ...psFlags, "-i $query.FullName"]),
    "Remove-Item $query",
  ].join("\n");
}
