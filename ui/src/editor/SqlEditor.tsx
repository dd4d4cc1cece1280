import { Compartment, EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { undo as undoCommand, redo as redoCommand } from "@codemirror/commands";
import { useEffect, useImperativeHandle, useRef, type Ref } from "react";
import type { CompletionCatalog } from "./catalog";
import { editorExtensions, placeholderExtension, runTextOf, selectionOrStatementOf } from "./editorExtensions";

export interface SqlEditorHandle {
  runText(): string;
  selectionOrStatement(): string;
  insert(text: string): void;
  hasFocus(): boolean;
  /** Gives the editor the keyboard focus, at once or as soon as it exists. */
  focus(): void;
  undo(): void;
  redo(): void;
}

export interface SqlEditorProps {
  initialText: string;
  onRun: (text: string) => void;
  onChange?: (text: string) => void;
  catalog?: () => CompletionCatalog | null | undefined;
  sample?: string;
  ref?: Ref<SqlEditorHandle>;
}

/** One tab's CodeMirror view; created once, driven by the latest props through refs. */
export function SqlEditor({ initialText, onRun, onChange, catalog, sample, ref }: SqlEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const view = useRef<EditorView | null>(null);
  const firstText = useRef(initialText);
  const placeholderSlot = useRef(new Compartment());
  // Asked for before the view was created: the view takes the focus when it is.
  const focusWanted = useRef(false);
  const latest = useRef({ onRun, onChange, catalog });
  latest.current = { onRun, onChange, catalog };

  useEffect(() => {
    const created = new EditorView({
      parent: host.current!,
      state: EditorState.create({
        doc: firstText.current,
        extensions: editorExtensions(
          () => ({
            onRun: (text) => latest.current.onRun(text),
            onChange: (text) => latest.current.onChange?.(text),
            catalog: () => latest.current.catalog?.(),
          }),
          placeholderSlot.current,
        ),
      }),
    });
    view.current = created;
    if (focusWanted.current) created.focus();
    return () => {
      view.current = null;
      created.destroy();
    };
  }, []);

  useEffect(() => {
    view.current?.dispatch({ effects: placeholderSlot.current.reconfigure(placeholderExtension(sample)) });
  }, [sample]);

  useImperativeHandle(
    ref,
    () => ({
      runText: () => (view.current ? runTextOf(view.current.state) : ""),
      selectionOrStatement: () => (view.current ? selectionOrStatementOf(view.current.state) : ""),
      insert: (text) => {
        const current = view.current;
        if (!current) return;
        current.dispatch(current.state.replaceSelection(text));
        current.focus();
      },
      hasFocus: () => view.current?.hasFocus ?? false,
      focus: () => {
        focusWanted.current = true;
        view.current?.focus();
      },
      undo: () => {
        if (view.current) undoCommand(view.current);
      },
      redo: () => {
        if (view.current) redoCommand(view.current);
      },
    }),
    [],
  );

  return <div ref={host} className="selectable h-full min-h-0 overflow-hidden" />;
}
