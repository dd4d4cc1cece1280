export { backendNames, backendSummary, safetyModeDescription, safetyModes } from "./backendTexts";
export { ChatPanel, type ChatPanelProps } from "./ChatPanel";
