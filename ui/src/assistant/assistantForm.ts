import type { AgentConfig, BackendInfo, BackendKind, DelegateInfo, InferenceSettings } from "../backend/types";

// The assistant section's fields, what they allow and what a save sends.

export interface AssistantFields {
  /** The chosen backend kind, or empty for none. */
  kind: BackendKind | "";
  model: string;
  address: string;
  program: string;
  subagents: boolean;
  /** Always empty at first: a stored key never reaches the page. */
  key: string;
}

export function fieldsFrom(config: AgentConfig): AssistantFields {
  const inference = config.inference;
  return {
    kind: inference?.kind ?? "",
    model: inference?.model ?? "",
    address: inference?.baseUrl ?? "",
    program: inference?.program ?? "",
    subagents: inference?.subagents ?? false,
    key: "",
  };
}

export interface FieldRules {
  chosen: BackendInfo | null;
  delegated: boolean;
  keyStored: boolean;
  needsKey: boolean;
  needsModel: boolean;
}

export function fieldRules(config: AgentConfig, fields: AssistantFields): FieldRules {
  const chosen = fields.kind === "" ? null : (config.backends.find((b) => b.kind === fields.kind) ?? null);
  const delegated = chosen?.delegated ?? false;
  const keyStored = config.inference !== null && fields.kind === config.inference.kind && config.hasKey;
  return {
    chosen,
    delegated,
    keyStored,
    needsKey: chosen !== null && !chosen.keyOptional && !keyStored && fields.key.trim() === "",
    needsModel: chosen !== null && !delegated && chosen.defaultModel === "" && fields.model.trim() === "",
  };
}

/** Why Save is disabled for incomplete entries, as its title; undefined when nothing is missing. */
export function saveTitle(rules: FieldRules): string | undefined {
  if (rules.needsKey) return "Enter an API key first.";
  if (rules.needsModel) return "Enter the model name first.";
  return undefined;
}

const orNull = (text: string) => (text.trim() === "" ? null : text.trim());

/** The arguments of `agent_config_save`; null while no kind is chosen. */
export function saveRequest(fields: AssistantFields, rules: FieldRules): { inference: InferenceSettings; apiKey: string | null } | null {
  if (fields.kind === "") return null;
  const delegated = rules.delegated;
  return {
    inference: {
      kind: fields.kind,
      model: fields.model.trim(),
      baseUrl: delegated ? null : orNull(fields.address),
      program: delegated ? orNull(fields.program) : null,
      subagents: fields.subagents,
    },
    apiKey: delegated ? null : orNull(fields.key),
  };
}

export interface ModelOption {
  value: string;
  text: string;
}

/** The delegated agent's model choices: its own choice, a configured model it did not list, then its list. */
export function delegateModelOptions(info: DelegateInfo, model: string): ModelOption[] {
  const own = `The CLI's own choice${info.currentModel !== null ? ` (now ${info.currentModel})` : ""}`;
  const options: ModelOption[] = [{ value: "", text: own }];
  if (model !== "" && !info.models.some((m) => m.id === model)) options.push({ value: model, text: `${model} (not in the list)` });
  for (const m of info.models) options.push({ value: m.id, text: m.usage ? `${m.name} - ${m.usage}` : m.name });
  return options;
}

/** The line that says the delegated agent answered. */
export function signedInLine(info: DelegateInfo): string {
  return `GitHub Copilot CLI ${info.version} answered and is signed in. ${info.models.length} models.`;
}
