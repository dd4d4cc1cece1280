export { ChatPanel, type ChatPanelProps } from "../chat/panel";
