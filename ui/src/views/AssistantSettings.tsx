import type { AgentConfig } from "../backend/types";

// Stand-in until the assistant settings exist. Props as the frame passes them.
export interface AssistantSettingsProps {
  config: AgentConfig;
  onChanged: (config: AgentConfig) => void;
}

export function AssistantSettings(_props: AssistantSettingsProps) {
  return null;
}
