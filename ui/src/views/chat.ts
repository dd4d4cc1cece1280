export { chatSuggestions, chatTitle, initialChatState, useChat, type ChatState, type ToolItem, type ToolTable } from "../chat/model";
