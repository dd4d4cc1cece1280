export { allProvidersInstalled } from "./libraryFilter";
export { LibraryPanel, type LibraryPanelProps } from "./LibraryPanel";
export { useLibraryIndex, type LibrarySource } from "./useLibraryIndex";
