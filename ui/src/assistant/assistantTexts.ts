import type { BackendKind } from "../backend/types";

// The assistant section's descriptions of each backend.

export const backendTitles: Readonly<Record<BackendKind, string>> = {
  github_copilot: "GitHub Copilot (the Copilot CLI and its sign-in)",
  gemini: "Gemini (API key)",
  anthropic: "Anthropic (API key)",
  openai_compatible: "OpenAI-compatible (API key or local server)",
};

const LOCAL_SERVER_EXAMPLE = "http://127.0.0.1:11434/v1";

export const backendDescriptions: Readonly<Record<BackendKind, string>> = {
  github_copilot:
    "Uses the GitHub Copilot CLI installed on this machine, with the sign-in it already has. This app never sees that sign-in, and requests count against your Copilot plan. The CLI is given the engine tools and nothing else: no shell and no files. It cannot show the engine approval prompt, so a statement that needs approval is refused instead of asked about.",
  gemini: "Uses the Gemini API with a key from Google AI Studio. The default model is available on the free tier.",
  anthropic:
    "Uses the Anthropic API. With models that support it, a request the model declines is retried once on a fallback model chosen by Anthropic.",
  openai_compatible: `Uses the Chat Completions format, which local inference servers also speak. Set the address of your server, for example ${LOCAL_SERVER_EXAMPLE}, and the model it serves. Some of the newest hosted models take tool calls only through a different API and will not work here.`,
};

export const SUBAGENTS_LABEL = "Split independent lookups across subagents (experimental)";
export const SUBAGENTS_HELP =
  "For a request that spans several providers, services or resources, the agent may hand each part to a subagent and run them at the same time. A subagent gets the engine tools and nothing else, on the same engine and safety mode. In testing, a small model also reached for subagents when it was stuck, which made a turn slower and no better, so this is off unless you turn it on. A turn is stopped if a subagent starts subagents of its own, or if more than 12 are started.";

/** The API key field's help: where a saved key is kept, which depends on whether the OS keychain opened. */
export function apiKeyHelp(keychainAvailable: boolean): string {
  return keychainAvailable
    ? "Stored in the operating system keychain, not in a settings file. It is never shown again and the model never sees it."
    : "Kept in memory until the app closes, not in a settings file. It is never shown again and the model never sees it.";
}
