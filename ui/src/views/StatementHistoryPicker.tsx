// Stand-in until the statement history picker exists.
export interface StatementHistoryPickerProps {
  canRun: boolean;
  onOpen: (text: string) => void;
  onRun: (text: string) => void;
}

export function StatementHistoryPicker(_props: StatementHistoryPickerProps) {
  return <div className="text-ink-muted">No statements yet.</div>;
}
