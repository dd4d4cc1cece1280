import { fireEvent, render, screen } from "@testing-library/react";
import { CheckIcon } from "./icons";
import { IconButton } from "./IconButton";

describe("Icon", () => {
  test("without a title it is hidden from assistive technology", () => {
    const { container } = render(<CheckIcon />);
    expect(container.querySelector("svg")?.getAttribute("aria-hidden")).toBe("true");
    expect(screen.queryByRole("img")).toBeNull();
  });

  test("with a title it is an image of that name", () => {
    render(<CheckIcon title="Done" className="text-ok" />);
    const image = screen.getByRole("img", { name: "Done" });
    expect(image.getAttribute("class")).toContain("text-ok");
  });
});

describe("IconButton", () => {
  test("its label is both tooltip and accessible name, and it never submits a form", () => {
    const onSubmit = vi.fn((e: Event) => e.preventDefault());
    render(
      <form onSubmit={(e) => onSubmit(e.nativeEvent)}>
        <IconButton label="Copy">
          <CheckIcon />
        </IconButton>
      </form>,
    );
    const button = screen.getByRole("button", { name: "Copy" });
    expect(button.getAttribute("title")).toBe("Copy");
    fireEvent.click(button);
    expect(onSubmit).not.toHaveBeenCalled();
  });

  test("active and disabled: announced as pressed, reacts to no press", () => {
    const onClick = vi.fn();
    render(
      <IconButton label="Viewer" active disabled onClick={onClick}>
        <CheckIcon />
      </IconButton>,
    );
    const button = screen.getByRole("button", { name: "Viewer" });
    expect(button.getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();
  });
});
