/*
 * Sends tools/list and tools/call requests through an McpClient and checks the shape of the JSON
 * that comes back. Listing follows the server's cursor from page to page. Calling is a loop that
 * sends the same name and arguments again until an answer no longer needs input; between two
 * requests it either has the client serve what the server asked for or pauses, and it carries the
 * server's latest state along. Both loops end at the first failed request.
 */
#include "agent/mcp/tool_requests.hpp"

#include <algorithm>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "agent/jsonrpc/message_lines.hpp"

namespace vorlane::agent::mcp {

namespace asio = boost::asio;
using asio::awaitable;

namespace {

// Either sign is enough: "input_required" without inputRequests counts, and so does an
// inputRequests object without a resultType, even an empty one.
bool needs_input(const Json& result) {
    const auto type = result.find("resultType");
    if (type != result.end() && type->is_string() && *type == "input_required")
        return true;
    const auto inputs = result.find("inputRequests");
    return inputs != result.end() && inputs->is_object();
}

// The input requests of an input-required answer, with the keys they are answered under.
std::pair<std::vector<std::string>, std::vector<std::pair<std::string, Json>>> input_requests(
    const Json& result) {
    std::vector<std::string> keys;
    std::vector<std::pair<std::string, Json>> requests;
    const auto inputs = result.find("inputRequests");
    if (inputs == result.end() || !inputs->is_object())
        return {};
    for (const auto& [key, request] : inputs->items()) {
        // A skipped entry adds neither key nor request, so keys[i] and requests[i] stay a pair. If
        // every entry is skipped, call_tool treats the round as one that asked for nothing.
        if (!request.is_object())
            continue;
        const auto method = request.find("method");
        keys.push_back(key);
        requests.emplace_back(method != request.end() && method->is_string()
                                  ? method->get<std::string>()
                                  : std::string(),
                              request.value("params", Json::object()));
    }
    return {std::move(keys), std::move(requests)};
}

Json input_response(const HandlerAnswer& answer) {
    if (const auto* result = std::get_if<Json>(&answer))
        return *result;
    // An error is still an answer under its key, so one failed request does not hold back the
    // others of its round.
    return Json{{"error", jsonrpc::error_object(std::get<RpcError>(answer))}};
}

awaitable<void> pause(std::chrono::milliseconds length) {
    asio::steady_timer timer(co_await asio::this_coro::executor, length);
    co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace

awaitable<Result<std::vector<Json>, McpFailure>> list_tools(McpClient& client) {
    std::vector<Json> tools;
    std::optional<std::string> cursor;
    for (;;) {
        Json params = Json::object();
        if (cursor)
            params["cursor"] = *cursor;
        auto page = co_await client.request("tools/list", std::move(params));
        if (!page)
            co_return fail(std::move(page.error()));
        const auto listed = page->is_object() ? page->find("tools") : page->end();
        if (listed == page->end() || !listed->is_array())
            co_return fail(McpFailure::of(McpFailure::Kind::Unexpected));
        for (auto& tool : *listed) {
            const auto name = tool.is_object() ? tool.find("name") : tool.end();
            // One malformed tool fails the whole listing, and the tools gathered from earlier
            // pages are dropped with it.
            if (name == tool.end() || !name->is_string())
                co_return fail(McpFailure::of(McpFailure::Kind::Unexpected));
            tools.push_back(std::move(tool));
        }
        const auto next = page->find("nextCursor");
        // A missing or non-string cursor (null, say) marks the last page; an empty string still
        // counts as a cursor and asks for another page.
        if (next == page->end() || !next->is_string())
            co_return tools;
        cursor = next->get<std::string>();
    }
}

awaitable<Result<Json, McpFailure>> call_tool(McpClient& client, std::string name, Json arguments,
                                              InputRoundLimits limits) {
    Json params{{"name", std::move(name)}, {"arguments", std::move(arguments)}};
    std::size_t idle_rounds = 0;  // input-required answers in a row that asked for nothing
    for (unsigned sent = 1;; ++sent) {
        // Passed as an lvalue, since later rounds send the same name and arguments again.
        auto answer = co_await client.request("tools/call", params);
        if (!answer)
            co_return fail(std::move(answer.error()));
        if (!answer->is_object())
            co_return fail(McpFailure::of(McpFailure::Kind::Unexpected));
        if (!needs_input(*answer))
            co_return std::move(*answer);
        // With a limit of 10, a tenth answer that still needs input fails here, before its
        // requests are served. A limit of 0 still sends one request.
        if (sent >= limits.max_requests)
            co_return fail(input_rounds_failure(limits.max_requests));

        // Answers and state belong to one round: without the erasing, a round that brings neither
        // would send the previous ones again.
        params.erase("inputResponses");
        params.erase("requestState");
        if (auto state = answer->find("requestState"); state != answer->end())
            params["requestState"] = *state;
        auto [keys, requests] = input_requests(*answer);
        if (requests.empty()) {
            // Idle answers in a row wait 50, 100, 200, 250 and then 250 ms again: the fifth has
            // idle_rounds 4, which min() holds at index 3.
            const auto wait = limits.waits[std::min(idle_rounds, limits.waits.size() - 1)];
            ++idle_rounds;
            co_await pause(wait);
            continue;
        }
        idle_rounds = 0;
        auto answers = co_await client.serve_all(std::move(requests));
        Json responses = Json::object();
        // Pairs by position, so serve_all has to give one answer per request, in the order of the
        // requests.
        for (std::size_t i = 0; i < keys.size(); ++i)
            responses[keys[i]] = input_response(answers[i]);
        params["inputResponses"] = std::move(responses);
    }
}

}  // namespace vorlane::agent::mcp
