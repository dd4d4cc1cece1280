import type { ShellBridge, Unlisten } from "./bridge";
import type {
  ActivityList,
  AgentConfig,
  AgentEvent,
  ApprovalDecision,
  DelegateInfo,
  EngineStatus,
  FieldInfo,
  InferenceSettings,
  LibraryDocument,
  LibraryIndex,
  LinkTarget,
  MethodFieldInfo,
  MethodInfo,
  ProviderIcon,
  ProviderVersion,
  QueryEvent,
  ResourceInfo,
  RunSummary,
  SafetyMode,
  SaveKind,
  ServiceInfo,
  Settings,
  SettingsView,
  TurnSummary,
} from "./types";

/** The broadcast event that carries each new `EngineStatus`. */
export const ENGINE_STATUS_EVENT = "engine-status";

/**
 * The page's one door to the backend. Each method names one command, packs its arguments under
 * fixed keys and returns the shell's promise: it resolves with the command's result and rejects with
 * what the shell delivered (turn it into a `UiError` with `toUiError`).
 */
export interface BackendClient {
  engineStatus(): Promise<EngineStatus>;
  engineRestart(): Promise<EngineStatus>;
  onEngineStatus(handler: (status: EngineStatus) => void): Promise<Unlisten>;
  settingsGet(): Promise<SettingsView>;
  settingsSave(settings: Settings): Promise<Settings>;
  runQuery(runId: string, sql: string, onMessage: (message: QueryEvent) => void): Promise<RunSummary>;
  abandonQuery(runId: string): Promise<boolean>;
  providerIcons(providers: string[]): Promise<Record<string, ProviderIcon>>;
  agent: {
    config(): Promise<AgentConfig>;
    saveConfig(inference: InferenceSettings, apiKey: string | null): Promise<AgentConfig>;
    clearConfig(): Promise<AgentConfig>;
    setSafetyMode(mode: SafetyMode): Promise<SafetyMode>;
    send(text: string, onMessage: (message: AgentEvent) => void): Promise<TurnSummary>;
    approve(approvalId: string, decision: ApprovalDecision): Promise<boolean>;
    stop(): Promise<boolean>;
    reset(): Promise<null>;
    delegateInfo(program: string | null): Promise<DelegateInfo>;
  };
  closeWindow(): Promise<void>;
  saveTextFile(suggestedName: string, kind: SaveKind, contents: string): Promise<string | null>;
  library: {
    index(refresh: boolean): Promise<LibraryIndex>;
    document(id: string): Promise<LibraryDocument>;
  };
  openLink(link: LinkTarget): Promise<null>;
  /** The log file's path. */
  revealLog(): Promise<string>;
  appVersion(): Promise<string>;
  activity(limit: number): Promise<ActivityList>;
  explorer: {
    providers(): Promise<ProviderVersion[]>;
    registry(): Promise<ProviderVersion[]>;
    services(provider: string): Promise<ServiceInfo[]>;
    resources(provider: string, service: string): Promise<ResourceInfo[]>;
    methods(provider: string, service: string, resource: string): Promise<MethodInfo[]>;
    fields(provider: string, service: string, resource: string): Promise<FieldInfo[]>;
    methodFields(
      provider: string,
      service: string,
      resource: string,
      method: string,
    ): Promise<MethodFieldInfo[]>;
  };
  /** `clipboard_write_text`; the page calls it only through `copyToClipboard`. */
  clipboardWriteText(text: string): Promise<null>;
}

/** Leaves out the keys whose value is undefined; null stays null. */
export function packArgs(args: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(args).filter(([, value]) => value !== undefined));
}

/** Returns a client over `bridge`. It keeps no state and adds no logic of its own. */
export function createBackendClient(bridge: ShellBridge): BackendClient {
  const call = <T>(command: string, args: Record<string, unknown> = {}) =>
    bridge.invoke<T>(command, packArgs(args));

  return {
    engineStatus: () => call("engine_status"),
    engineRestart: () => call("engine_restart"),
    onEngineStatus: (handler) => bridge.listen<EngineStatus>(ENGINE_STATUS_EVENT, handler),
    settingsGet: () => call("settings_get"),
    settingsSave: (settings) => call("settings_save", { settings }),
    runQuery: (runId, sql, onMessage) =>
      call("query_run", { runId, sql, onEvent: bridge.createChannel(onMessage) }),
    abandonQuery: (runId) => call("query_abandon", { runId }),
    providerIcons: (providers) => call("provider_icons", { providers }),
    agent: {
      config: () => call("agent_config_get"),
      saveConfig: (inference, apiKey) => call("agent_config_save", { inference, apiKey }),
      clearConfig: () => call("agent_config_clear"),
      setSafetyMode: (mode) => call("agent_set_safety_mode", { mode }),
      send: (text, onMessage) =>
        call("agent_send", { text, onEvent: bridge.createChannel(onMessage) }),
      approve: (approvalId, decision) => call("agent_approve", { approvalId, decision }),
      stop: () => call("agent_stop"),
      reset: () => call("agent_reset"),
      delegateInfo: (program) => call("agent_delegate_info", { program }),
    },
    closeWindow: () => bridge.closeWindow(),
    saveTextFile: (suggestedName, kind, contents) =>
      call("save_text_file", { suggestedName, kind, contents }),
    library: {
      index: (refresh) => call("library_index", { refresh }),
      document: (id) => call("library_document", { id }),
    },
    openLink: (link) => call("open_link", { link }),
    revealLog: () => call("reveal_log"),
    appVersion: () => bridge.appVersion(),
    activity: (limit) => call("activity_list", { limit }),
    explorer: {
      providers: () => call("explorer_providers"),
      registry: () => call("explorer_registry"),
      services: (provider) => call("explorer_services", { provider }),
      resources: (provider, service) => call("explorer_resources", { provider, service }),
      methods: (provider, service, resource) =>
        call("explorer_methods", { provider, service, resource }),
      fields: (provider, service, resource) =>
        call("explorer_fields", { provider, service, resource }),
      methodFields: (provider, service, resource, method) =>
        call("explorer_method_fields", { provider, service, resource, method }),
    },
    clipboardWriteText: (text) => call("clipboard_write_text", { text }),
  };
}
