import type { AgentConfig, BackendKind, BackendInfo, SafetyMode } from "../../backend/types";

// The names the chat gives the safety modes and the model backends.

export interface SafetyModeText {
  mode: SafetyMode;
  label: string;
  description: string;
  /** For a delegated agent, which cannot show the engine's approval prompt. */
  delegatedDescription: string;
}

export const safetyModes: readonly SafetyModeText[] = [
  {
    mode: "read_only",
    label: "Read only",
    description: "Queries run. Changes are refused by the engine.",
    delegatedDescription: "Queries run. Changes are refused by the engine.",
  },
  {
    mode: "safe",
    label: "Safe",
    description: "Queries run. Each change needs your approval before it runs.",
    delegatedDescription: "Queries run. Changes are refused by the engine, because this backend cannot show the approval prompt.",
  },
  {
    mode: "delete_safe",
    label: "Delete safe",
    description: "Queries and changes run. DELETE and EXEC need your approval.",
    delegatedDescription:
      "Queries and changes run. DELETE and EXEC are refused by the engine, because this backend cannot show the approval prompt.",
  },
  {
    mode: "full_access",
    label: "Full access",
    description: "Everything runs without approval.",
    delegatedDescription: "Everything runs without approval.",
  },
];

export function safetyModeDescription(mode: string, delegated: boolean): string {
  const found = safetyModes.find((m) => m.mode === mode);
  if (!found) return "";
  return delegated ? found.delegatedDescription : found.description;
}

/** The label of a safety mode, or the mode's own text when it has none. */
export function safetyModeLabel(mode: string): string {
  return safetyModes.find((m) => m.mode === mode)?.label ?? mode;
}

export const backendNames: Readonly<Record<BackendKind, string>> = {
  gemini: "Gemini",
  anthropic: "Anthropic",
  openai_compatible: "OpenAI-compatible",
  github_copilot: "GitHub Copilot",
};

export const backendName = (kind: string): string => (Object.hasOwn(backendNames, kind) ? backendNames[kind as BackendKind] : kind);

export interface BackendSummary {
  name: string;
  model: string;
  delegated: boolean;
}

export function backendInfo(config: AgentConfig | null, kind: string | undefined): BackendInfo | undefined {
  return kind === undefined ? undefined : config?.backends.find((b) => b.kind === kind);
}

/** The configured backend's name, its model (or the kind's default) and whether it is delegated. */
export function backendSummary(config: AgentConfig | null): BackendSummary {
  const inference = config?.inference;
  if (!inference) return { name: "", model: "", delegated: false };
  const info = backendInfo(config, inference.kind);
  return {
    name: backendName(inference.kind),
    model: inference.model !== "" ? inference.model : (info?.defaultModel ?? ""),
    delegated: info?.delegated ?? false,
  };
}
