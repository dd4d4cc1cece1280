/*
 * Writes JSON-RPC messages to standard output and pairs the server's own requests with the
 * client's responses. ask registers a promise under a new id, sends the request and blocks until
 * take_response or close, called from another thread, fulfils it. pending_mutex_ guards the
 * promises, the id counter and the closed flag, while output_ keeps lines from mixing.
 */
#include "mcp_server.hpp"

#include <unistd.h>

#include "log.hpp"

namespace vorlane::double_engine {

using json = nlohmann::json;

void McpChannel::send(const json& message) {
    const std::string line = message.dump() + "\n";
    std::lock_guard lock(output_);
    write_all(STDOUT_FILENO, line);
}

void McpChannel::answer(const json& id, const json& result) {
    send({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

void McpChannel::answer_error(const json& id, const RpcFailure& failure) {
    send({{"jsonrpc", "2.0"},
          {"id", id},
          {"error", {{"code", failure.code}, {"message", failure.message}}}});
}

std::optional<json> McpChannel::ask(const std::string& method, json params) {
    std::future<std::optional<json>> answer;
    std::string id;
    {
        std::lock_guard lock(pending_mutex_);
        if (closed_) {
            return std::nullopt;
        }
        id = "double-" + std::to_string(next_id_++);
        // Registered before sending, so even an immediate response finds its waiter. The lock ends
        // with this block because take_response needs it while ask waits.
        answer = pending_[id].get_future();
    }
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
    return answer.get();
}

bool McpChannel::take_response(const json& response) {
    const auto id = response.find("id");
    if (id == response.end() || !id->is_string()) {
        return false;
    }
    std::lock_guard lock(pending_mutex_);
    auto found = pending_.find(id->get<std::string>());
    if (found == pending_.end()) {
        return false;
    }
    found->second.set_value(response);
    pending_.erase(found);
    return true;
}

void McpChannel::close() {
    std::lock_guard lock(pending_mutex_);
    closed_ = true;
    for (auto& [id, waiter] : pending_) {
        waiter.set_value(std::nullopt);
    }
    pending_.clear();
}

}  // namespace vorlane::double_engine
