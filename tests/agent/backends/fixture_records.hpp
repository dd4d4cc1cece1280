#pragma once

// Reading the backend fixtures: conversations, tools and expected replies written in a neutral
// JSON form, so that one table of cases per API can say what goes on the wire and what comes back.

#include "agent/backends/model_backend.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vorlane::backends_test {

using agent::backends::ChatMessage;
using agent::backends::InferenceError;
using agent::backends::ModelReply;
using agent::backends::ToolSpec;

// A fixture file under tests/agent/backends/fixtures, keys in the file's order.
nlohmann::ordered_json load_fixture(const std::string& file_name);

// The same value with its objects in byte order of their keys, as the backends see JSON.
nlohmann::json sorted(const nlohmann::ordered_json& value);

// {"user": text} | {"assistant": {"text", "toolCalls": [{"id", "name", "arguments"}], "raw"}} |
// {"toolResults": [{"callId", "name", "content", "isError"}]}
std::vector<ChatMessage> read_messages(const nlohmann::ordered_json& messages);

// [{"name", "description", "inputSchema", "destructive"}]
std::vector<ToolSpec> read_tools(const nlohmann::ordered_json& tools);

// The neutral form of a reply or an error, for comparing with a case's "expect":
// {"text", "toolCalls", "stop": {"kind", "detail"}, "usage": {"input", "output", "cached"}, "raw"}
// (no "raw" when there is none), or {"error": {"kind", "detail"}}.
nlohmann::json reply_form(const ModelReply& reply);
nlohmann::json error_form(const InferenceError& error);

// The compact text of `value` as this program writes it, keys in the value's own order.
std::string wire_text(const nlohmann::ordered_json& value);

}  // namespace vorlane::backends_test

namespace vorlane::backends_test {

// The expectation of a reply case with its defaults filled in: text "", no tool calls, every
// usage count null.
nlohmann::json complete_expectation(const nlohmann::ordered_json& expect);

}  // namespace vorlane::backends_test
