import { act } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { mountAllSlices } from "../testing/mountSlices";
import { renderWithBackend } from "../testing/renderWithBackend";
import { MarkdownView } from "./MarkdownView";

// An answer that arrives in a burst is put on the page a slice at a time. Whatever the slices,
// what is mounted is always the answer's first parts in order, each once, and in the end all of
// them, drawn exactly as the whole text is.

const chunk = (n: number) => `Chunk ${n} has **bold**, \`code\` and [a link](https://example.test/${n}).`;
const chunks = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => chunk(from + i)).join("\n\n");
const burst = `${chunks(0, 150)}\n\n\`\`\`sql\nSELECT 150\n\`\`\`\n\n${chunks(151, 300)}`;

/** The texts of the blocks of a text segment: here each chunk is one paragraph. */
const chunkTexts = (segment: Element) => [...segment.children].map((block) => block.textContent ?? "");

/** The texts of the mounted parts, in page order: each text chunk, each code box. */
function mountedParts(container: HTMLElement): string[] {
  const view = container.querySelector("[data-markdown]");
  if (view === null) return [];
  return [...view.children].flatMap((segment) =>
    segment.classList.contains("selectable") ? chunkTexts(segment) : [segment.querySelector("pre")?.textContent ?? ""],
  );
}

function renderWhole(text: string, finished: boolean) {
  const whole = renderWithBackend(<MarkdownView text={text} finished={finished} onOpenInEditor={vi.fn()} />);
  mountAllSlices();
  const html = whole.container.innerHTML;
  const parts = mountedParts(whole.container);
  whole.unmount();
  return { html, parts };
}

describe("an answer that arrives in a burst", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test.each([
    ["while it streams", false],
    ["when the turn ends with the burst", true],
  ])("%s, is mounted a slice at a time, in order, each part once, until all are", (_case, finished) => {
    const onGrow = vi.fn();
    const expected = renderWhole(burst, finished);
    expect(expected.parts).toHaveLength(300);
    const view = renderWithBackend(<MarkdownView text={chunks(0, 3)} onOpenInEditor={vi.fn()} onGrow={onGrow} />);
    expect(mountedParts(view.container)).toHaveLength(3);
    expect(onGrow).not.toHaveBeenCalled();

    view.rerender(<MarkdownView text={burst} finished={finished} onOpenInEditor={vi.fn()} onGrow={onGrow} />);
    let mounted = mountedParts(view.container);
    expect(mounted.length).toBeGreaterThan(3);
    expect(mounted.length).toBeLessThan(300);
    let slices = 1;
    while (vi.getTimerCount() > 0) {
      expect(mounted).toEqual(expected.parts.slice(0, mounted.length));
      act(() => vi.advanceTimersToNextTimer());
      const next = mountedParts(view.container);
      expect(next.length).toBeGreaterThan(mounted.length);
      mounted = next;
      slices++;
    }
    expect(mounted).toEqual(expected.parts);
    expect(view.container.innerHTML).toBe(expected.html);
    expect(onGrow).toHaveBeenCalledTimes(slices - 1);
  });

  test("text that goes on arriving while slices are mounted ends drawn as the whole text", () => {
    const view = renderWithBackend(<MarkdownView text={chunk(0)} onOpenInEditor={vi.fn()} />);
    view.rerender(<MarkdownView text={burst.slice(0, 9000)} onOpenInEditor={vi.fn()} />);
    act(() => vi.advanceTimersToNextTimer());
    view.rerender(<MarkdownView text={burst} onOpenInEditor={vi.fn()} />);
    view.rerender(<MarkdownView text={burst} finished onOpenInEditor={vi.fn()} />);
    mountAllSlices();
    expect(view.container.innerHTML).toBe(renderWhole(burst, true).html);
  });
});
