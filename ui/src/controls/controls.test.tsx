import { fireEvent, render, screen } from "@testing-library/react";
import { ContextMenu } from "./ContextMenu";
import { placeMenu } from "./menuPlacement";
import { Popover } from "./Popover";
import { Splitter } from "./Splitter";

describe("placeMenu", () => {
  test.each([
    ["fits as asked", [100, 100, 200, 100, 1000, 800], { left: 100, top: 100 }],
    ["near the right edge moves left", [950, 100, 200, 100, 1000, 800], { left: 796, top: 100 }],
    ["near the bottom moves up", [100, 780, 200, 100, 1000, 800], { left: 100, top: 696 }],
    ["in the corner moves both", [999, 799, 200, 100, 1000, 800], { left: 796, top: 696 }],
    ["larger than the window keeps 4 px at the top left", [50, 50, 2000, 2000, 1000, 800], { left: 4, top: 4 }],
    ["negative points come back inside", [-20, -20, 200, 100, 1000, 800], { left: 4, top: 4 }],
  ] as const)("%s", (_name, [x, y, w, h, ww, wh], expected) => {
    expect(placeMenu(x, y, w, h, ww, wh)).toEqual(expected);
  });
});

describe("ContextMenu", () => {
  test("the first enabled item takes the focus; choosing closes first, then acts", () => {
    const order: string[] = [];
    render(
      <ContextMenu
        x={10}
        y={10}
        label="Row actions"
        onClose={() => order.push("close")}
        items={[
          { label: "Disabled", disabled: true, onSelect: () => order.push("disabled") },
          { label: "Copy", onSelect: () => order.push("copy") },
        ]}
      />,
    );
    expect(document.activeElement?.textContent).toBe("Copy");
    fireEvent.click(screen.getByText("Disabled"));
    fireEvent.click(screen.getByText("Copy"));
    expect(order).toEqual(["close", "copy"]);
  });

  test("with every item disabled nothing takes the focus and nothing runs", () => {
    const onSelect = vi.fn();
    render(<ContextMenu x={0} y={0} label="m" onClose={() => {}} items={[{ label: "A", disabled: true, onSelect }]} />);
    expect(document.activeElement).toBe(document.body);
    fireEvent.click(screen.getByText("A"));
    expect(onSelect).not.toHaveBeenCalled();
  });

  test.each([
    ["Escape", () => fireEvent.keyDown(window, { key: "Escape" })],
    ["a press outside", () => fireEvent.mouseDown(document.body)],
    ["the window losing the focus", () => fireEvent.blur(window)],
    ["a wheel movement", () => fireEvent.wheel(window)],
  ])("closes on %s", (_name, act) => {
    const onClose = vi.fn();
    render(<ContextMenu x={0} y={0} label="m" onClose={onClose} items={[{ label: "A", onSelect: () => {} }]} />);
    act();
    expect(onClose).toHaveBeenCalled();
  });
});

describe("Popover", () => {
  const open = () => {
    render(
      <div>
        <span>outside</span>
        <Popover label="Details" trigger="T">
          {(close) => <button onClick={close}>inner close</button>}
        </Popover>
      </div>,
    );
    const trigger = screen.getByRole("button", { name: "Details" });
    fireEvent.click(trigger);
    expect(screen.getByRole("dialog", { name: "Details" })).toBeTruthy();
    expect(trigger.getAttribute("aria-expanded")).toBe("true");
    return trigger;
  };

  test.each([
    ["Escape", () => fireEvent.keyDown(window, { key: "Escape" })],
    ["a press outside", () => fireEvent.mouseDown(screen.getByText("outside"))],
    ["a click on the trigger", () => fireEvent.click(screen.getByRole("button", { name: "Details" }))],
    ["the content's close action", () => fireEvent.click(screen.getByText("inner close"))],
  ])("closes on %s", (_name, act) => {
    open();
    act();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  test("a press inside the panel keeps it open", () => {
    open();
    fireEvent.mouseDown(screen.getByText("inner close"));
    expect(screen.getByRole("dialog")).toBeTruthy();
  });
});

describe("Splitter", () => {
  // jsdom has no PointerEvent; a mouse event with a pointer id stands in for it.
  beforeAll(() => {
    if (!("PointerEvent" in window)) {
      class PointerEventStandIn extends MouseEvent {
        pointerId: number;
        constructor(type: string, init: PointerEventInit = {}) {
          super(type, init);
          this.pointerId = init.pointerId ?? 0;
        }
      }
      Object.assign(window, { PointerEvent: PointerEventStandIn });
    }
  });

  test.each([
    ["vertical", "clientX"],
    ["horizontal", "clientY"],
  ] as const)("%s reports each movement relative to the previous one", (orientation, axis) => {
    const onResize = vi.fn();
    render(<Splitter orientation={orientation} label="Resize" onResize={onResize} />);
    const bar = screen.getByRole("separator", { name: "Resize" });
    expect(bar.getAttribute("aria-orientation")).toBe(orientation);
    fireEvent.pointerMove(bar, { [axis]: 50 });
    fireEvent.pointerDown(bar, { [axis]: 100, pointerId: 1 });
    fireEvent.pointerMove(bar, { [axis]: 130 });
    fireEvent.pointerMove(bar, { [axis]: 120 });
    fireEvent.pointerUp(bar, { [axis]: 120 });
    fireEvent.pointerMove(bar, { [axis]: 400 });
    expect(onResize.mock.calls).toEqual([[30], [-10]]);
  });
});
