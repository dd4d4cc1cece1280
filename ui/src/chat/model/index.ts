export { applyAgentEvent, chatReducer } from "./chatReducer";
export { chatSuggestions } from "./chatSuggestions";
export * from "./chatTypes";
export { argumentSummary, chatTitle, engineToolLabels, pendingApprovals, scrollKey, toolLabel } from "./chatVocabulary";
export { useChat, type ChatApi } from "./useChat";
