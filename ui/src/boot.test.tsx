import { act } from "@testing-library/react";
import { FakeBackend } from "./backend/fakeClient";
import { startApp } from "./boot";
import { giveRangesBoxes } from "./testing/layoutShims";

beforeAll(giveRangesBoxes);

describe("startApp", () => {
  test("without #root it stops with 'Missing #root element' after applying the theme", () => {
    const doc = document.implementation.createHTMLDocument("page");
    localStorage.setItem("workbench.theme", "dark");
    expect(() => startApp(new FakeBackend().client, doc)).toThrow("Missing #root element");
    expect(doc.documentElement.getAttribute("data-theme")).toBe("dark");
    localStorage.clear();
  });

  test("draws the frame on #root", async () => {
    const root = document.createElement("div");
    root.id = "root";
    document.body.append(root);
    await act(async () => startApp(new FakeBackend().client));
    expect(root.querySelector('[role="menubar"]')).not.toBeNull();
    root.remove();
  });
});
