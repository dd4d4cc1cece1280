/*
 * Translates between the fixtures' neutral JSON and the backend types. On the way in, messages and
 * tools become the structs a request is made of; on the way out, a reply or error becomes JSON
 * again for comparison. Fixtures load with their keys in file order, and sorted() converts the
 * parts that must look like the backends' own JSON. complete_expectation() fills in what a case
 * left out, so its defaults have to match what reply_form() writes.
 */
#include "fixture_records.hpp"

#include "agent/records_json.hpp"
#include "core/json_write.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vorlane::backends_test {

using namespace agent::backends;

nlohmann::ordered_json load_fixture(const std::string& file_name) {
    const std::string path =
        std::string(VORLANE_SOURCE_DIR) + "/tests/agent/backends/fixtures/" + file_name;
    std::ifstream in(path);
    // Throwing names the path at once; an unopened stream would otherwise surface as a puzzling
    // parse error on empty text.
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::ordered_json::parse(text.str());
}

nlohmann::json sorted(const nlohmann::ordered_json& value) {
    // nlohmann::json keeps object keys sorted, so writing the text and parsing it again reorders
    // every level.
    return nlohmann::json::parse(value.dump());
}

std::vector<ChatMessage> read_messages(const nlohmann::ordered_json& messages) {
    std::vector<ChatMessage> out;
    for (const auto& entry : messages) {
        // The key present decides the type of message, and an entry with neither "user" nor
        // "assistant" is read as tool results.
        if (entry.contains("user")) {
            out.emplace_back(UserMessage{entry["user"].get<std::string>()});
        } else if (entry.contains("assistant")) {
            const auto& fields = entry["assistant"];
            AssistantMessage message;
            message.text = fields.value("text", "");
            for (const auto& call : fields.value("toolCalls", nlohmann::ordered_json::array()))
                message.tool_calls.push_back({call["id"].get<std::string>(),
                                              call["name"].get<std::string>(),
                                              sorted(call["arguments"])});
            // Raw stays unset when the key is absent, which differs from a raw value that is
            // present but null.
            if (fields.contains("raw"))
                message.raw = sorted(fields["raw"]);
            out.emplace_back(std::move(message));
        } else {
            ToolResultsMessage message;
            for (const auto& result : entry["toolResults"])
                message.results.push_back(
                    {result["callId"].get<std::string>(), result["name"].get<std::string>(),
                     result["content"].get<std::string>(), result.value("isError", false)});
            out.emplace_back(std::move(message));
        }
    }
    return out;
}

std::vector<ToolSpec> read_tools(const nlohmann::ordered_json& tools) {
    std::vector<ToolSpec> out;
    for (const auto& tool : tools) {
        ToolSpec spec{tool["name"].get<std::string>(), tool.value("description", ""),
                      sorted(tool.value("inputSchema", nlohmann::ordered_json::object())),
                      std::nullopt};
        // Three states are kept apart: true, false and not stated. Defaulting to false would lose
        // the last.
        if (tool.contains("destructive"))
            spec.destructive = tool["destructive"].get<bool>();
        out.push_back(std::move(spec));
    }
    return out;
}

nlohmann::json reply_form(const ModelReply& reply) {
    nlohmann::json calls = nlohmann::json::array();
    for (const auto& call : reply.tool_calls)
        calls.push_back({{"id", call.id}, {"name", call.name}, {"arguments", call.arguments}});
    // A count the provider did not report becomes null, so it cannot be mistaken for a reported 0.
    auto count = [](const std::optional<std::uint64_t>& value) {
        return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    };
    nlohmann::json stop = {{"kind", stop_kind_text(reply.stop.kind)}};
    // The key is left out when there is no detail, and complete_expectation() adds no default for
    // "stop", so a case must spell out its stop in full.
    if (reply.stop.detail)
        stop["detail"] = *reply.stop.detail;
    nlohmann::json out = {{"text", reply.text},
                          {"toolCalls", std::move(calls)},
                          {"stop", std::move(stop)},
                          {"usage",
                           {{"input", count(reply.usage.input_tokens)},
                            {"output", count(reply.usage.output_tokens)},
                            {"cached", count(reply.usage.cached_input_tokens)}}}};
    // A case must list "raw" whenever the reply carries one, since an extra key makes the two
    // values unequal.
    if (reply.raw)
        out["raw"] = *reply.raw;
    return out;
}

nlohmann::json error_form(const InferenceError& error) {
    // Indexed by the numeric value of the kind, so the names must stay in the enum's order, and a
    // new kind needs its name at the same position.
    static constexpr const char* kKinds[] = {"KeyRejected", "RateLimited", "Unavailable",
                                             "Rejected",    "Unreachable", "UnreadableReply"};
    return {{"error",
             {{"kind", kKinds[static_cast<std::size_t>(error.kind)]}, {"detail", error.detail}}}};
}

std::string wire_text(const nlohmann::ordered_json& value) {
    return core::to_compact_json(value);
}

}  // namespace vorlane::backends_test

namespace vorlane::backends_test {

nlohmann::json complete_expectation(const nlohmann::ordered_json& expect) {
    nlohmann::json out = sorted(expect);
    // An error form has no other keys, so adding the reply defaults would make it unequal.
    if (out.contains("error"))
        return out;
    if (!out.contains("text"))
        out["text"] = "";
    if (!out.contains("toolCalls"))
        out["toolCalls"] = nlohmann::json::array();
    if (!out.contains("usage"))
        out["usage"] = nlohmann::json::object();
    // Counts are filled in one by one: a usage of {"input": 5} becomes input 5 with output and
    // cached null, as reply_form() writes counts that were not reported.
    for (const char* count : {"input", "output", "cached"}) {
        if (!out["usage"].contains(count))
            out["usage"][count] = nullptr;
    }
    return out;
}

}  // namespace vorlane::backends_test
