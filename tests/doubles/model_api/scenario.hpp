#pragma once

// The scripted replies of the model API double: one per request, taken in order.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorlane::doubles {

struct ScriptedToolCall {
    std::optional<std::string> id;  // the API's own default when absent (Gemini sends none)
    std::string name;
    nlohmann::json arguments = nlohmann::json::object();
};

// One reply. The first of these that is set decides its kind: `redirect`, `oversize_bytes`,
// `body_text`, `body`; otherwise the reply is a model answer (`text` and `tool_calls`) written in
// the shape of the API that the request was sent to.
struct ScriptedReply {
    unsigned status = 200;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;

    std::optional<std::string> text;
    std::vector<ScriptedToolCall> tool_calls;
    std::optional<std::string> finish;    // the API's stop reason text, in place of its own
    std::optional<nlohmann::json> usage;  // {"input", "output", "cached"} counts

    std::optional<std::string> redirect;  // the Location of a redirect (status 307 by default)
    std::optional<std::uint64_t> oversize_bytes;  // a body of this many bytes
    std::optional<std::string> body_text;         // these bytes as the body
    std::optional<nlohmann::json> body;           // this JSON as the body

    std::chrono::milliseconds delay{0};  // wait before answering; a client that leaves ends it
    bool stall = false;                  // never answer; wait until the client leaves
    bool chunked = false;                // send the body without a declared length
    bool cut_body = false;               // declare a longer body than is sent, then close
};

// Reads a scenario: {"replies": [...]} or the list alone. Throws std::invalid_argument naming the
// reply and the member that is wrong.
std::vector<ScriptedReply> read_scenario(const nlohmann::json& scenario);

}  // namespace vorlane::doubles
