import { fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { renderWithBackend } from "../../testing/renderWithBackend";
import type { ChatState, ToolItem } from "../model/chatTypes";
import { approval, approvalRequest, ended, finished, fold, sent, started, table, text } from "../model/testEvents";
import { layoutConversation, type StepsBlockData } from "./layoutConversation";
import { StepsBlock } from "./StepsBlock";
import { ToolCallRow } from "./ToolCallRow";

const toolOf = (state: ChatState, callId: string) => state.items.find((i): i is ToolItem => i.kind === "tool" && i.callId === callId)!;

function row(item: ToolItem) {
  const onOpenInEditor = vi.fn();
  const onAnswer = vi.fn();
  const view = renderWithBackend(<ToolCallRow item={item} onOpenInEditor={onOpenInEditor} onAnswer={onAnswer} />);
  const toggle = () => fireEvent.click(view.container.querySelector("button[aria-expanded]")!);
  return { ...view, onOpenInEditor, onAnswer, toggle, rerenderWith: (next: ToolItem) => view.rerender(<ToolCallRow item={next} onOpenInEditor={onOpenInEditor} onAnswer={onAnswer} />) };
}

const request = approvalRequest("approval-1", "DELETE FROM buckets WHERE name = 'old'", "run_mutation_query", "destructive");
const asking = fold([sent("q"), started("c1", "run_mutation_query", request.sql), approval(request)]);

describe("ToolCallRow", () => {
  test("a pending approval shows its card with the row closed; Approve and Decline answer it", () => {
    const { onAnswer, container } = row(toolOf(asking, "c1"));
    const card = screen.getByRole("alertdialog", { name: "Approval needed" });
    expect(within(card).getByText("Approve run_mutation_query?")).toBeTruthy();
    expect(card.textContent).toContain("The engine will not run this until you decide. It classed the statement as destructive.");
    expect(container.querySelector("[data-call-details]")).toBeNull();
    expect(container.querySelector("svg.text-warn")).not.toBeNull();
    fireEvent.click(within(card).getByRole("button", { name: "Approve and run" }));
    fireEvent.click(within(card).getByRole("button", { name: "Decline" }));
    expect(onAnswer.mock.calls).toEqual([
      ["approval-1", "accept"],
      ["approval-1", "decline"],
    ]);
  });

  test("once decided the card shows only while the row is open, and says what was decided", () => {
    const approved = fold([{ type: "answered", id: "approval-1", decision: "accept" }], asking);
    const { toggle, rerenderWith } = row(toolOf(approved, "c1"));
    expect(screen.queryByRole("status")).toBeNull();
    toggle();
    expect(screen.getByRole("status").textContent).toBe("You approved this.");
    expect(screen.getByText("Running")).toBeTruthy();
    // Opened while running, the row shows the result when it arrives: an error after approval in full.
    rerenderWith(toolOf(fold([finished("c1", { isError: true, text: "  The tool call failed: denied  " })], approved), "c1"));
    expect(screen.getByText("The tool call failed: denied").className).toContain("text-danger");
  });

  test("a declined call opened shows its statement and the decision, and nothing of its error", () => {
    const declined = fold([{ type: "answered", id: "approval-1", decision: "decline" }, finished("c1", { isError: true, text: "refused" })], asking);
    const { toggle, onOpenInEditor } = row(toolOf(declined, "c1"));
    toggle();
    expect(screen.getByRole("status").textContent).toBe("You declined this.");
    expect(screen.queryByText("refused")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Open in editor" }));
    expect(onOpenInEditor).toHaveBeenCalledWith(request.sql);
  });

  test.each([
    ["a table of columns and no rows", { table: table(["n"], []) }, "No rows."],
    ["no table and blank text", { text: "  " }, "(no output)"],
    ["no table and text", { text: " server v1 \n" }, "server v1"],
  ])("a done call with %s shows its text", (_name, result, shown) => {
    const { toggle } = row(toolOf(fold([started("c", "server_info"), finished("c", result)]), "c"));
    toggle();
    expect(screen.getByText(shown)).toBeTruthy();
  });

  test("the line: label, subagent, summary, rows and time; a listing opens its equivalent statement", () => {
    const state = fold([
      started("c", "list_resources", null, { agent: "aws-scout", arguments: { provider: "aws", service: "ec2", row_limit: 10 } }),
      finished("c", { table: table(["name"], [["instances"], ["volumes"]], 1234), elapsedMs: 1500, engineNotes: ["HTTP 429 from ec2"] }),
    ]);
    const { container, toggle, onOpenInEditor } = row(toolOf(state, "c"));
    const line = container.querySelector("button[aria-expanded]")!;
    expect(line.textContent).toBe("List resourcesaws-scoutprovider: aws, service: ec2, row_limit: 101,234 rows1.50 s");
    expect(within(line as HTMLElement).getByTitle("Run by the subagent aws-scout")).toBeTruthy();
    toggle();
    expect(screen.getByText("Equivalent SQL")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Open in editor" }));
    expect(onOpenInEditor).toHaveBeenCalledWith("SHOW RESOURCES IN aws.ec2;");
    expect(screen.getByRole("grid")).toBeTruthy();
    expect(screen.getByTitle("HTTP 429 from ec2")).toBeTruthy();
  });
});

function steps(state: ChatState): StepsBlockData {
  return layoutConversation(state).find((b): b is StepsBlockData => b.kind === "steps")!;
}

function stepsView(block: StepsBlockData) {
  const props = { onOpenInEditor: vi.fn(), onAnswer: vi.fn(), renderNote: (note: { text: string }) => <span>{note.text}</span> };
  const view = renderWithBackend(<StepsBlock block={block} {...props} />);
  const header = () => view.container.querySelector("[data-steps] > div > button") as HTMLButtonElement;
  return { ...view, header, update: (next: StepsBlockData) => view.rerender(<StepsBlock block={next} {...props} />) };
}

describe("StepsBlock", () => {
  const running = fold([sent("q"), text("Looking"), started("c", "server_info")]);

  test("open while the turn runs, closed once it ends, unless the user chose", () => {
    const { header, update } = stepsView(steps(running));
    expect(header().getAttribute("aria-expanded")).toBe("true");
    expect(header().textContent).toBe("Working: Server info");
    update(steps(fold([finished("c"), text("Done"), ended()], running)));
    expect(header().getAttribute("aria-expanded")).toBe("false");
    expect(header().textContent).toBe("1 step");
    fireEvent.click(header());
    expect(screen.getByText("Looking")).toBeTruthy();
  });

  test("a closed choice holds during the turn; a waiting approval keeps it open", () => {
    const { header, update } = stepsView(steps(running));
    fireEvent.click(header());
    expect(header().getAttribute("aria-expanded")).toBe("false");
    update(steps(fold([approval(approvalRequest("approval-1", null))], running)));
    expect(header().getAttribute("aria-expanded")).toBe("true");
    fireEvent.click(header());
    expect(header().getAttribute("aria-expanded")).toBe("true");
    expect(screen.getByRole("alertdialog", { name: "Approval needed" })).toBeTruthy();
  });

  test("usage shows at the header's right", () => {
    const done = fold([finished("c"), ended({ steps: 2, toolCalls: 1, stopped: false, stop: { kind: "endTurn" }, usage: { inputTokens: 1200, outputTokens: 30, cachedInputTokens: 1000 } })], running);
    stepsView(steps(done));
    expect(screen.getByText("1,200 tokens in (1,000 cached), 30 out").getAttribute("title")).toContain("Cached tokens");
  });
});
