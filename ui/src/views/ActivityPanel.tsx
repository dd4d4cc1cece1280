export { ActivityPanel, type ActivityPanelProps } from "../activity";
