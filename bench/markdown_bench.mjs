// The answer renderer's time on hostile text: the shipped MarkdownView (fences, blocks, inline
// marks and React's rendering to markup) on a line of a run of one mark (after a word, so no block
// rule takes it whole), and of the mark between letters, then on a line twice as long. A
// renderer linear in its input takes about twice as long for the doubled run (target ratio 2.0; a
// quadratic one 4.0). Plain text of the same length is the peer: each run's time is also printed
// against it. Medians of seven rounds. Run by scripts/bench:
//   node bench/markdown_bench.mjs
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const ui = resolve(import.meta.dirname, "..", "ui");
const requireFromUi = createRequire(join(ui, "package.json"));
const { build } = requireFromUi("esbuild");
const ROUNDS = 7;
const LENGTH = 1_000_000;

// The renderer as the page runs it, bundled for node.
async function loadRenderer() {
  const folder = mkdtempSync(join(tmpdir(), "vorlane-markdown-bench-"));
  const outfile = join(folder, "renderer.cjs");
  await build({
    stdin: {
      contents: `
        import { createElement } from "react";
        import { renderToStaticMarkup } from "react-dom/server";
        import { MarkdownView } from "./src/markdown/MarkdownView";
        export const render = (text) =>
          renderToStaticMarkup(createElement(MarkdownView, { text, onOpenInEditor() {} }));`,
      resolveDir: ui,
      loader: "tsx",
    },
    bundle: true,
    platform: "node",
    format: "cjs",
    jsx: "automatic",
    define: { "process.env.NODE_ENV": '"production"' },
    outfile,
    logLevel: "error",
  });
  const { render } = requireFromUi(outfile);
  rmSync(folder, { recursive: true, force: true });
  return render;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function timeMs(render, text) {
  const times = [];
  for (let round = 0; round < ROUNDS; round++) {
    const start = process.hrtime.bigint();
    render(text);
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return median(times);
}

const render = await loadRenderer();
// Each line is `unit` repeated to the length after a leading word.
const runs = [
  ["plain text (peer)", "a"],
  ...["*", "[", "`", "|"].flatMap((mark) => [
    [`run of ${mark}`, mark],
    [`${mark} between letters`, `${mark}a`],
  ]),
];
const line = (unit, length) => `x ${unit.repeat(Math.ceil(length / unit.length))}`;
render("warm **up** [a](b) `c` | d |");
const plain = timeMs(render, line("a", LENGTH));
const fmt = (ms) => `${ms.toFixed(1)} ms`.padStart(10);
console.log(`renderer on one line of ${LENGTH.toLocaleString("en")} (n) and ${(2 * LENGTH).toLocaleString("en")} (2n) characters, median of ${ROUNDS}`);
console.log(`${"line".padEnd(18)}${"n".padStart(10)}${"2n".padStart(10)}   2n/n (target 2.0)   n against plain text`);
for (const [name, unit] of runs) {
  const once = timeMs(render, line(unit, LENGTH));
  const twice = timeMs(render, line(unit, 2 * LENGTH));
  console.log(`${name.padEnd(18)}${fmt(once)}${fmt(twice)}   ${(twice / once).toFixed(2).padStart(17)}   ${(once / plain).toFixed(2).padStart(20)}`);
}
