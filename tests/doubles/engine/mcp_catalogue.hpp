// The engine's tools as the double offers them: their descriptions for tools/list, and what one
// tools/call asks for, read from its name and arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "mcp_policy.hpp"

namespace vorlane::double_engine {

struct ToolRequest {
    std::string tool;
    ToolRole role = ToolRole::Lookup;
    std::optional<std::string> statement;    // what runs; none for server_info
    std::optional<std::string> audited_sql;  // the statement the audit and approvals show
    std::string query_class;
    std::optional<std::size_t> row_limit;  // at most this many rows come back
};

// Every tool's description, in listing order.
nlohmann::json tool_descriptions();

// The description of the `number`th extra tool (from 1): a lookup named `extra_tool_<number>` that
// takes one statement, described as fully as the engine's own tools; it cannot be called.
nlohmann::json extra_tool_description(std::int64_t number);

// The request of one tools/call. Throws RpcFailure (-32602) for an unknown tool or a missing or
// mistyped argument.
ToolRequest read_tool_request(const nlohmann::json& params);

}  // namespace vorlane::double_engine
