#pragma once

#include <array>
#include <chrono>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "agent/mcp/client.hpp"

namespace vorlane::agent::mcp {

// How long the client waits before asking again when the server says it still needs input but
// asks for none: the first wait of a row, then the next ones; the last is kept.
struct InputRoundLimits {
    unsigned max_requests = 10;
    std::array<std::chrono::milliseconds, 4> waits{
        std::chrono::milliseconds(50), std::chrono::milliseconds(100),
        std::chrono::milliseconds(200), std::chrono::milliseconds(250)};
};

// Every tool of the server, page after page, in the server's order. An answer that is not a
// tool listing fails with "Unexpected response type".
boost::asio::awaitable<Result<std::vector<Json>, McpFailure>> list_tools(McpClient& client);

// One tools/call: the tool's result object. While the server answers that it needs input
// (resultType "input_required"), its input requests go to the client's handler, all at once, and
// the call is sent again with their answers ("inputResponses") and the server's "requestState";
// at most `limits.max_requests` requests in all.
boost::asio::awaitable<Result<Json, McpFailure>> call_tool(McpClient& client, std::string name,
                                                           Json arguments,
                                                           InputRoundLimits limits = {});

}  // namespace vorlane::agent::mcp
