#!/usr/bin/env node
// Checks the C++ sources for the coroutine forms that g++ 12 miscompiles (CONTRIBUTING.md,
// "Coroutines"): a statement that awaits must hold no lambda and no braced temporary (their
// members are destroyed twice), and no co_await may stand in the condition of an if, while,
// switch or for. Prints each offending statement as file:line and exits 1 when there is one.
//
//   scripts/check-coroutines.mjs [file or folder...]   (default: src tests bench tools)
//
// A reader of its own rather than clang-tidy, which Debian's g++ 12 builds do not need: comments,
// literals and preprocessor lines are blanked, brackets are matched, and each co_await's statement
// is the text between the separators (`;`, `{`, `}`) of the block that encloses it.

import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";

const root = new URL("..", import.meta.url).pathname;
const skipped = new Set(["node_modules", "build"]);

function sourceFiles(path) {
  if (statSync(path).isFile()) return /\.(cpp|hpp)$/.test(path) ? [path] : [];
  return readdirSync(path)
    .filter((name) => !skipped.has(name) && !name.startsWith("."))
    .flatMap((name) => sourceFiles(join(path, name)));
}

/** The text with comments, literals and preprocessor lines replaced by spaces, lines kept. */
export function blank(text) {
  const out = text.split("");
  const clear = (from, to) => {
    for (let i = from; i < to; i++) if (out[i] !== "\n") out[i] = " ";
  };
  let i = 0;
  let lineStart = true;
  while (i < text.length) {
    const c = text[i];
    if (lineStart && /[ \t]/.test(c)) {
      i++;
      continue;
    }
    if (lineStart && c === "#") {
      let end = i;
      while (end < text.length && (text[end] !== "\n" || text[end - 1] === "\\")) end++;
      clear(i, end);
      i = end;
      continue;
    }
    lineStart = c === "\n";
    if (c === "/" && text[i + 1] === "/") {
      const end = text.indexOf("\n", i);
      const stop = end === -1 ? text.length : end;
      clear(i, stop);
      i = stop;
    } else if (c === "/" && text[i + 1] === "*") {
      const end = text.indexOf("*/", i + 2);
      const stop = end === -1 ? text.length : end + 2;
      clear(i, stop);
      i = stop;
    } else if (c === "R" && text[i + 1] === '"' && !/\w/.test(text[i - 1] ?? "")) {
      const open = text.indexOf("(", i);
      const delimiter = text.slice(i + 2, open);
      const end = text.indexOf(`)${delimiter}"`, open);
      const stop = end === -1 ? text.length : end + delimiter.length + 2;
      clear(i + 1, stop);
      i = stop;
    } else if (c === '"' || (c === "'" && !isDigitSeparator(text, i))) {
      let j = i + 1;
      while (j < text.length && text[j] !== c && text[j] !== "\n") j += text[j] === "\\" ? 2 : 1;
      clear(i + 1, j);
      i = j + 1;
    } else {
      i++;
    }
  }
  return out.join("");
}

/** A quote inside a number, as in 1'000'000. */
function isDigitSeparator(text, at) {
  let start = at;
  while (start > 0 && /[\w.]/.test(text[start - 1])) start--;
  return start < at && /[0-9]/.test(text[start]);
}

const OPENERS = { "(": ")", "[": "]", "{": "}" };
const CLOSERS = new Set([")", "]", "}"]);

/** For each bracket its partner, and for each position of interest its innermost enclosing opener. */
function structure(code) {
  const partner = new Map();
  const parent = new Int32Array(code.length).fill(-1);
  const stack = [];
  for (let i = 0; i < code.length; i++) {
    const c = code[i];
    parent[i] = stack.length ? stack[stack.length - 1] : -1;
    if (c in OPENERS) stack.push(i);
    else if (CLOSERS.has(c) && stack.length) {
      const open = stack.pop();
      partner.set(open, i);
      partner.set(i, open);
      parent[i] = stack.length ? stack[stack.length - 1] : -1;
    }
  }
  return { partner, parent };
}

const previousWord = (code, at) => /([A-Za-z_]\w*)\s*$/.exec(code.slice(Math.max(0, at - 64), at))?.[1] ?? null;
const previousChar = (code, at) => /(\S)\s*$/.exec(code.slice(Math.max(0, at - 64), at))?.[1] ?? "";

/** The opening brace of a lambda's body when a lambda's capture list starts at `at`, else -1. */
function lambdaBody(code, at, partner) {
  const before = previousChar(code, at);
  if (/[\w)\]>]/.test(before) || code[at + 1] === "[") return -1;
  let i = (partner.get(at) ?? -1) + 1;
  if (i === 0) return -1;
  const skipSpace = () => {
    while (/\s/.test(code[i] ?? "")) i++;
  };
  skipSpace();
  if (code[i] === "<") {
    for (let depth = 0; i < code.length; i++) {
      if (code[i] === "<") depth++;
      if (code[i] === ">" && --depth === 0) break;
    }
    i++;
    skipSpace();
  }
  if (code[i] === "(") {
    i = partner.get(i) + 1;
    skipSpace();
  } else if (code[i] !== "{" && !/^(mutable|constexpr|noexcept|->)/.test(code.slice(i, i + 9))) {
    return -1;
  }
  while (i < code.length && code[i] !== "{" && code[i] !== ";" && code[i] !== ")") i++;
  return code[i] === "{" ? i : -1;
}

/** The problems of the statement around the co_await at `at`. */
function problemsAt(code, at, { partner, parent, lambdaBraces }) {
  let block = parent[at];
  while (block !== -1 && code[block] !== "{") block = parent[block];
  // A lambda's body is part of the statement that holds the lambda.
  const separates = (i) => parent[i] === block && !lambdaBraces.has(i) && (code[i] === ";" || code[i] === "{" || code[i] === "}");
  let start = at;
  while (start > block + 1 && !separates(start - 1)) start--;
  let end = at;
  while (end < code.length && !separates(end) && !(CLOSERS.has(code[end]) && partner.get(end) <= block)) end++;

  const problems = [];
  // The outermost parenthesis around the co_await inside its block: a condition when a control
  // keyword opens it.
  let outer = -1;
  for (let p = parent[at]; p !== -1 && p !== block; p = parent[p]) outer = p;
  if (outer !== -1 && code[outer] === "(") {
    let word = previousWord(code, outer);
    if (word === "constexpr") word = previousWord(code, code.lastIndexOf("constexpr", outer));
    if (["if", "while", "switch", "for"].includes(word)) problems.push(`co_await inside the condition of ${word}`);
  }
  const lambdaBodies = new Set();
  for (let i = start; i < end; i++) {
    if (code[i] !== "[") continue;
    const body = lambdaBody(code, i, partner);
    if (body !== -1) lambdaBodies.add(body);
  }
  if (lambdaBodies.size > 0) problems.push("a lambda in a statement that awaits");
  for (let i = start; i < end; i++) {
    if (code[i] !== "{") continue;
    if (lambdaBodies.has(i)) {
      i = partner.get(i) ?? end;
      continue;
    }
    problems.push("a braced temporary in a statement that awaits");
    break;
  }
  return { start, problems };
}

/** Every problem in one file's text, as {line, problem, statement}. */
export function checkText(text) {
  const code = blank(text);
  const shape = structure(code);
  shape.lambdaBraces = new Set();
  for (let i = code.indexOf("["); i !== -1; i = code.indexOf("[", i + 1)) {
    const body = lambdaBody(code, i, shape.partner);
    if (body !== -1) shape.lambdaBraces.add(body).add(shape.partner.get(body));
  }
  const found = [];
  const seen = new Set();
  for (const match of code.matchAll(/\bco_await\b/g)) {
    const { start, problems } = problemsAt(code, match.index, shape);
    const first = start + /^\s*/.exec(code.slice(start))[0].length;
    for (const problem of problems) {
      const key = `${first}:${problem}`;
      if (seen.has(key)) continue;
      seen.add(key);
      const line = text.slice(0, first).split("\n").length;
      found.push({ line, problem, statement: text.slice(first, text.indexOf("\n", first)).trim() });
    }
  }
  return found;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const targets = process.argv.length > 2 ? process.argv.slice(2) : ["src", "tests", "bench", "tools"].map((p) => join(root, p));
  let count = 0;
  for (const file of targets.flatMap(sourceFiles)) {
    for (const { line, problem, statement } of checkText(readFileSync(file, "utf8"))) {
      console.log(`${relative(process.cwd(), file)}:${line}: ${problem} (name it first): ${statement}`);
      count++;
    }
  }
  console.log(count === 0 ? "coroutine rules: no problem found" : `coroutine rules: ${count} problem(s); see CONTRIBUTING.md`);
  process.exit(count === 0 ? 0 : 1);
}
