export { LibraryPanel, type LibraryPanelProps } from "../library";
