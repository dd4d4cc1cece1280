import { render } from "@testing-library/react";
import { createRef } from "react";
import { describe, expect, it, vi } from "vitest";
import { SqlEditor, type SqlEditorHandle } from "./SqlEditor";
import { EditorView } from "@codemirror/view";

function mount(initialText: string, sample?: string) {
  const onRun = vi.fn();
  const onChange = vi.fn();
  const ref = createRef<SqlEditorHandle>();
  const view = render(<SqlEditor ref={ref} initialText={initialText} onRun={onRun} onChange={onChange} sample={sample} />);
  const editor = EditorView.findFromDOM(view.container.querySelector(".cm-editor") as HTMLElement)!;
  return { onRun, onChange, ref, editor, view };
}

const key = (editor: EditorView, init: KeyboardEventInit) =>
  editor.contentDOM.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));

describe("SQL editor", () => {
  it("runs the whole text with Mod-Enter and the statement at the cursor with Mod-Shift-Enter", () => {
    const { onRun, editor } = mount("SELECT 1;\nSELECT 2;");
    editor.dispatch({ selection: { anchor: 10 } });
    key(editor, { key: "Enter", ctrlKey: true });
    key(editor, { key: "Enter", ctrlKey: true, shiftKey: true });
    expect(onRun.mock.calls).toEqual([["SELECT 1;\nSELECT 2;"], ["SELECT 2"]]);
    expect(editor.state.doc.toString()).toBe("SELECT 1;\nSELECT 2;");
  });

  it("reports every change, inserts over the selection, undoes, and shows a placeholder when empty", () => {
    const { onChange, ref, editor, view } = mount("", "-- A statement to start from:");
    expect(view.container.querySelector(".cm-placeholder")?.textContent).toBe("-- A statement to start from:");
    ref.current!.insert("SHOW PROVIDERS;");
    expect(onChange).toHaveBeenLastCalledWith("SHOW PROVIDERS;");
    editor.dispatch({ selection: { anchor: 5, head: 14 } });
    expect(ref.current!.runText()).toBe("PROVIDERS");
    expect(ref.current!.selectionOrStatement()).toBe("PROVIDERS");
    ref.current!.insert("SERVICES IN github");
    expect(editor.state.doc.toString()).toBe("SHOW SERVICES IN github;");
    ref.current!.undo();
    expect(editor.state.doc.toString()).toBe("SHOW PROVIDERS;");
    ref.current!.redo();
    expect(editor.state.doc.toString()).toBe("SHOW SERVICES IN github;");
  });

  it("answers empty text and false once the view is gone", () => {
    const { ref, view } = mount("SELECT 1");
    const handle = ref.current!;
    view.unmount();
    expect([handle.runText(), handle.selectionOrStatement(), handle.hasFocus()]).toEqual(["", "", false]);
    expect(() => handle.insert("x")).not.toThrow();
  });
});
