import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { ResultItem } from "../chat/results/resultItem";
import { mountAllSlices } from "../testing/mountSlices";
import { renderWithBackend } from "../testing/renderWithBackend";
import { chunkGrowingText, splitAtBlankLines, type ChunkedText } from "./chunks";
import { splitFencedBlocks, splitGrowingText, type SplitText } from "./fences";
import { growingPrefixes, markdownFixtures, seededRandom } from "./markdownFixtures";
import { MarkdownView } from "./MarkdownView";

// A streamed answer arrives as growing prefixes of its text, and only the tail after the last
// closed fence and the last blank line is read again. Whatever the cut points, every prefix must
// read and render exactly as the same text read whole.

const fixtures = Object.entries(markdownFixtures);
const item: ResultItem = { sql: "SELECT state, instances FROM t", table: { columns: ["state", "instances"], rows: [["running", "9"], ["stopped", "3"]], totalRows: 2 } };

describe("a growing text reads as the same text whole", () => {
  test.each(fixtures)("%s: fences and chunks at random cut points", (_name, text) => {
    const random = seededRandom(text.length);
    for (let round = 0; round < 40; round++) {
      let split: SplitText | null = null;
      const chunked = new Map<number, ChunkedText | null>();
      for (const prefix of growingPrefixes(text, 1 + Math.floor(random() * 12), random)) {
        split = splitGrowingText(split, prefix);
        expect(split.segments).toEqual(splitFencedBlocks(prefix));
        split.segments.forEach((segment, i) => {
          if (segment.kind !== "text") return;
          const next = chunkGrowingText(chunked.get(i) ?? null, segment.text);
          chunked.set(i, next);
          expect(next.chunks).toEqual(splitAtBlankLines(segment.text));
        });
      }
    }
  });

  test("every single-character step of each fixture", () => {
    for (const [, text] of fixtures) {
      let split: SplitText | null = null;
      let chunked: ChunkedText | null = null;
      for (let end = 0; end <= text.length; end++) {
        const prefix = text.slice(0, end);
        split = splitGrowingText(split, prefix);
        expect(split.segments).toEqual(splitFencedBlocks(prefix));
        chunked = chunkGrowingText(chunked, prefix);
        expect(chunked.chunks).toEqual(splitAtBlankLines(prefix));
      }
    }
  });

  test("a text that does not extend the last one is read afresh", () => {
    const first = splitGrowingText(null, "```sql\nSELECT 1\n```\nafter");
    expect(splitGrowingText(first, "other\n```sql\nSELECT 2\n```").segments).toEqual(splitFencedBlocks("other\n```sql\nSELECT 2\n```"));
    const chunks = chunkGrowingText(null, "a\n\nb\n\n");
    expect(chunkGrowingText(chunks, "c\n\nd").chunks).toEqual(["c", "d"]);
  });

  test("what is settled is kept, not read again", () => {
    const first = splitGrowingText(null, "intro\n```sql\nSELECT 1\n```\nmore");
    const second = splitGrowingText(first, first.text + " text");
    expect(second.segments[0]).toBe(first.segments[0]);
    expect(second.segments[1]).toBe(first.segments[1]);
    const chunks = chunkGrowingText(null, "one\n\ntwo");
    expect(chunkGrowingText(chunks, "one\n\ntwo three").chunks[0]).toBe(chunks.chunks[0]);
  });
});

describe("MarkdownView while an answer streams", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test.each(fixtures)("%s: each render, once all of it is mounted, equals the render of the same text whole", (_name, text) => {
    const random = seededRandom(text.length + 1);
    const charts = { tables: [item], onShowTable: vi.fn() };
    const onOpenInEditor = vi.fn();
    for (let round = 0; round < 4; round++) {
      const prefixes = growingPrefixes(text, 1 + Math.floor(random() * 8), random);
      const streamed = renderWithBackend(<MarkdownView text={prefixes[0]} onOpenInEditor={onOpenInEditor} charts={charts} />);
      for (const prefix of prefixes) {
        streamed.rerender(<MarkdownView text={prefix} onOpenInEditor={onOpenInEditor} charts={charts} />);
        mountAllSlices();
        const whole = renderWithBackend(<MarkdownView text={prefix} onOpenInEditor={onOpenInEditor} charts={charts} />);
        mountAllSlices();
        expect(streamed.container.innerHTML).toBe(whole.container.innerHTML);
        whole.unmount();
      }
      streamed.unmount();
    }
  });
});
