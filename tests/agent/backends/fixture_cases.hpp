#pragma once

// The three tables every API's fixture holds, checked the same way for each API.

#include "agent/backends/model_backend.hpp"
#include "base/result.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace vorlane::backends_test {

// "requests": each case's {"model", "system", "messages", "tools"} built into a body whose compact
// text must equal the case's "body" written in the file's key order.
using BodyBuilder =
    std::function<nlohmann::json(const std::string& model, const agent::backends::BackendRequest&)>;
void check_request_cases(const nlohmann::ordered_json& cases, const BodyBuilder& build);

// "replies": each case's "reply" read into the neutral form of its "expect".
using ReplyReader =
    std::function<vorlane::Result<agent::backends::ModelReply, agent::backends::InferenceError>(
        const nlohmann::json&)>;
void check_reply_cases(const nlohmann::ordered_json& cases, const ReplyReader& read);

// "errors": each case's error "body" read into its "message" (null for none).
using ErrorReader = std::function<std::optional<std::string>(const nlohmann::json&)>;
void check_error_cases(const nlohmann::ordered_json& cases, const ErrorReader& read);

}  // namespace vorlane::backends_test
