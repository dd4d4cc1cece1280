/*
 * Builds the handler that answers requests coming from the engine's MCP server. It chooses by
 * method name: ping and the root listing get fixed answers at once, an elicitation waits in a
 * nested coroutine for the operator's decision from the shared ApprovalState, and other methods,
 * sampling among them, get a method-not-found error.
 */
#include "agent/runtime/engine_requests.hpp"

#include "core/json_lookup.hpp"

namespace vorlane::agent::runtime {
namespace {

using mcp::HandlerAnswer;
using mcp::Json;

boost::asio::awaitable<HandlerAnswer> answer_elicitation(std::shared_ptr<ApprovalState> approvals,
                                                         Json params) {
    // A request with both a url and an elicitationId is declined without asking the operator, in
    // line with client_initialize_params, which offers the form kind alone.
    if (params.is_object() && params.contains("url") && params.contains("elicitationId"))
        co_return Json{{"action", "decline"}};
    const auto* given = core::string_member(params, "message");
    std::string message = given != nullptr ? *given : std::string();
    const auto decision = co_await approvals->request_approval(std::move(message));
    switch (decision) {
        case ApprovalDecision::Accept:
            co_return Json{{"action", "accept"}, {"content", Json::object()}};
        case ApprovalDecision::Decline:
            co_return Json{{"action", "decline"}};
        case ApprovalDecision::Cancel:
            break;
    }
    co_return Json{{"action", "cancel"}};
}

}  // namespace

mcp::RequestHandler engine_request_handler(std::shared_ptr<ApprovalState> approvals) {
    // The capture lives in the handler object, not in the coroutine frame, so the handler must
    // still exist when the returned awaitable starts to run.
    return [approvals](std::string method, Json params) -> boost::asio::awaitable<HandlerAnswer> {
        if (method == "ping")
            co_return Json::object();
        if (method == "roots/list")
            co_return Json{{"roots", Json::array()}};
        if (method == "elicitation/create") {
            auto answer = co_await answer_elicitation(approvals, std::move(params));
            co_return answer;
        }
        co_return jsonrpc::RpcError{jsonrpc::kMethodNotFound, method, std::nullopt};
    };
}

}  // namespace vorlane::agent::runtime
