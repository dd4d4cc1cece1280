/// <reference types="vite/client" />
// The wire samples beside this file, written by the backend's encoders, and the interface's reader
// of each: the contract test and the decoders' property tests read them from here.
import type { BackendClient } from "../client";
import * as decode from "../decode";

export const fixtures = import.meta.glob<unknown>("./*.json", { eager: true, import: "default" });

type Reply<F> = F extends (...args: never[]) => Promise<infer R> ? R : never;
type Agent = BackendClient["agent"];
type Explorer = BackendClient["explorer"];
type Library = BackendClient["library"];

/** A command's reader, typed by what the client's method promises: a decoder that disagrees with
 * the client's type does not compile. */
function reply<F>(decoder: decode.Decoder<Reply<F>>): decode.Decoder<unknown> {
  return decoder;
}

// The reply of every command, by command name.
export const replies: Record<string, decode.Decoder<unknown>> = {
  engine_status: reply<BackendClient["engineStatus"]>(decode.engineStatus),
  engine_restart: reply<BackendClient["engineRestart"]>(decode.engineStatus),
  settings_get: reply<BackendClient["settingsGet"]>(decode.settingsView),
  settings_save: reply<BackendClient["settingsSave"]>(decode.settings),
  query_run: reply<BackendClient["runQuery"]>(decode.runSummary),
  query_abandon: reply<BackendClient["abandonQuery"]>(decode.bool),
  provider_icons: reply<BackendClient["providerIcons"]>(decode.providerIcons),
  explorer_providers: reply<Explorer["providers"]>(decode.providerVersions),
  explorer_registry: reply<Explorer["registry"]>(decode.providerVersions),
  explorer_services: reply<Explorer["services"]>(decode.serviceInfos),
  explorer_resources: reply<Explorer["resources"]>(decode.resourceInfos),
  explorer_methods: reply<Explorer["methods"]>(decode.methodInfos),
  explorer_fields: reply<Explorer["fields"]>(decode.fieldInfos),
  explorer_method_fields: reply<Explorer["methodFields"]>(decode.methodFieldInfos),
  agent_send: reply<Agent["send"]>(decode.turnSummary),
  agent_stop: reply<Agent["stop"]>(decode.bool),
  agent_reset: reply<Agent["reset"]>(decode.nothing),
  agent_approve: reply<Agent["approve"]>(decode.bool),
  agent_config_get: reply<Agent["config"]>(decode.agentConfig),
  agent_config_save: reply<Agent["saveConfig"]>(decode.agentConfig),
  agent_config_clear: reply<Agent["clearConfig"]>(decode.agentConfig),
  agent_set_safety_mode: reply<Agent["setSafetyMode"]>(decode.safetyMode),
  agent_delegate_info: reply<Agent["delegateInfo"]>(decode.delegateInfo),
  activity_list: reply<BackendClient["activity"]>(decode.activityList),
  library_index: reply<Library["index"]>(decode.libraryIndex),
  library_document: reply<Library["document"]>(decode.libraryDocument),
  save_text_file: reply<BackendClient["saveTextFile"]>(decode.nullable(decode.str)),
  open_link: reply<BackendClient["openLink"]>(decode.nothing),
  reveal_log: reply<BackendClient["revealLog"]>(decode.str),
  clipboard_write_text: reply<BackendClient["clipboardWriteText"]>(decode.nothing),
};

export const readers: Record<string, decode.Decoder<unknown>> = {
  ...replies,
  "query_run.events": decode.array(decode.queryEvent),
  "agent_send.refused": decode.turnSummary,
  "agent_send.events": decode.array(decode.agentEvent),
  rejections: decode.array(decode.rejection),
};

export function fixture(name: string): unknown {
  const value = fixtures[`./${name}.json`];
  if (value === undefined) throw new Error(`no fixture ${name}.json`);
  return value;
}
