export { ActivityPanel, type ActivityPanelProps } from "./ActivityPanel";
