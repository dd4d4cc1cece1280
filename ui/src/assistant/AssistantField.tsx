import { useId, type ReactNode } from "react";

export const fieldInputClass =
  "selectable h-7 w-full min-w-0 rounded border border-line bg-surface px-2 font-mono text-[12px] outline-none focus:border-accent";

interface AssistantFieldProps {
  label: string;
  help?: string;
  /** Renders the field's control, given the id its label names. */
  children: (id: string) => ReactNode;
}

/** A labelled field of the assistant section, with optional help under the label. */
export function AssistantField({ label, help, children }: AssistantFieldProps) {
  const id = useId();
  return (
    <div className="mt-3">
      <label htmlFor={id} className="block font-semibold">
        {label}
      </label>
      {help ? <div className="mb-1 text-ink-muted">{help}</div> : <div className="mb-1" />}
      {children(id)}
    </div>
  );
}
