export { ExplorerPanel, type ExplorerHandle, type ExplorerPanelProps } from "../explorer/ExplorerPanel";
