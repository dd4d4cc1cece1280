import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { EditorTabStrip } from "./EditorTabStrip";

describe("editor tab strip", () => {
  it("activates, closes by button and middle click, and opens new tabs", () => {
    const handlers = { onActivate: vi.fn(), onClose: vi.fn(), onNew: vi.fn() };
    const tabs = [
      { id: "tab-1", title: "Query 1" },
      { id: "tab-2", title: "SHOW PROVIDERS" },
    ];
    render(<EditorTabStrip tabs={tabs} activeId="tab-2" {...handlers} />);
    const [first, second] = screen.getAllByRole("tab");
    expect(second.getAttribute("aria-selected")).toBe("true");
    expect(first.getAttribute("title")).toBe("Query 1");
    fireEvent.click(first);
    expect(handlers.onActivate).toHaveBeenCalledWith("tab-1");
    fireEvent.click(screen.getByRole("button", { name: "Close SHOW PROVIDERS" }));
    fireEvent(first, new MouseEvent("auxclick", { bubbles: true, button: 1 }));
    expect(handlers.onClose.mock.calls).toEqual([["tab-2"], ["tab-1"]]);
    fireEvent.click(screen.getByRole("button", { name: "New tab" }));
    expect(handlers.onNew).toHaveBeenCalledTimes(1);
  });
});
