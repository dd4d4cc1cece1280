export { AssistantSettings, type AssistantSettingsProps } from "../assistant/AssistantSettings";
