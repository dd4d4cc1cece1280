export { ResultsPanel, type ResultsPanelProps } from "../results/ResultsPanel";
