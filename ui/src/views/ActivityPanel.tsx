// Stand-in until the activity view exists. Props as the frame passes them.
export interface ActivityPanelProps {
  refreshToken: number;
  onOpenInEditor: (text: string) => void;
}

export function ActivityPanel(_props: ActivityPanelProps) {
  return (
    <div className="p-4 text-ink-muted" data-placeholder="activity">
      Nothing has run yet.
    </div>
  );
}
