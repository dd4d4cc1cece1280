import { fireEvent, render, screen } from "@testing-library/react";
import type { CommandId } from "./applicationMenus";
import { MenuBar } from "./MenuBar";

function setup(disabled: CommandId[] = [], chosen: CommandId[] = ["themeSystem"]) {
  const onCommand = vi.fn();
  render(<MenuBar isMac={false} onCommand={onCommand} disabled={new Set(disabled)} chosen={new Set(chosen)} />);
  const title = (name: string) => screen.getByRole("menuitem", { name });
  const openMenu = () => screen.queryByRole("menu")?.getAttribute("aria-label") ?? null;
  return { onCommand, title, openMenu };
}

describe("MenuBar", () => {
  test("a title toggles its menu; hovering moves between menus only while one is open", () => {
    const { title, openMenu } = setup();
    fireEvent.mouseEnter(title("Edit"));
    expect(openMenu()).toBeNull();
    fireEvent.click(title("File"));
    expect(openMenu()).toBe("File");
    expect(title("File").getAttribute("aria-expanded")).toBe("true");
    fireEvent.mouseEnter(title("Edit"));
    expect(openMenu()).toBe("Edit");
    fireEvent.click(title("Edit"));
    expect(openMenu()).toBeNull();
  });

  test.each([
    ["Right on Help opens File", "Help", "ArrowRight", "File"],
    ["Left on File opens Help", "File", "ArrowLeft", "Help"],
    ["Right on View opens Query", "View", "ArrowRight", "Query"],
    ["Escape closes", "Query", "Escape", null],
  ])("%s", (_name, start, key, expected) => {
    const { title, openMenu } = setup();
    fireEvent.click(title(start));
    fireEvent.keyDown(window, { key });
    expect(openMenu()).toBe(expected);
  });

  test("a press outside or the window losing the focus closes the menu", () => {
    const { title, openMenu } = setup();
    fireEvent.click(title("File"));
    fireEvent.mouseDown(document.body);
    expect(openMenu()).toBeNull();
    fireEvent.click(title("File"));
    fireEvent.blur(window);
    expect(openMenu()).toBeNull();
  });

  test("pressing a title or an entry, disabled ones too, does not take the focus", () => {
    const { title } = setup(["run"]);
    expect(fireEvent.mouseDown(title("Edit"))).toBe(false);
    fireEvent.click(title("Edit"));
    expect(fireEvent.mouseDown(screen.getByText("Copy"))).toBe(false);
    fireEvent.click(title("Query"));
    const run = screen.getByText("Run").closest("button")!;
    expect(run.getAttribute("aria-disabled")).toBe("true");
    expect(fireEvent.mouseDown(run)).toBe(false);
  });

  test("choosing an entry closes the menu, then runs the command; a disabled one does nothing", () => {
    const { title, openMenu, onCommand } = setup(["restartEngine"]);
    fireEvent.click(title("File"));
    fireEvent.click(screen.getByText("Restart Engine"));
    expect(onCommand).not.toHaveBeenCalled();
    expect(openMenu()).toBe("File");
    fireEvent.click(screen.getByText("New Chat"));
    expect(openMenu()).toBeNull();
    expect(onCommand).toHaveBeenCalledWith("newChat");
  });

  test("entries show their shortcut words and the chosen theme is ticked", () => {
    const { title } = setup([], ["themeDark"]);
    fireEvent.click(title("Query"));
    expect(screen.getByText("Ctrl+Enter")).toBeTruthy();
    expect(screen.getByText("Ctrl+Shift+Enter")).toBeTruthy();
    fireEvent.click(title("View"));
    const radios = screen.getAllByRole("menuitemradio");
    expect(radios.map((r) => [r.dataset.command, r.getAttribute("aria-checked")])).toEqual([
      ["themeSystem", "false"],
      ["themeLight", "false"],
      ["themeDark", "true"],
    ]);
  });
});
