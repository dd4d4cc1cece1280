// The MCP side of the double: JSON-RPC 2.0 over standard input and output, one message per
// line. The main thread reads; each tools/call runs on a thread of its own, so calls overlap and
// a call can ask the client a question (an elicitation) while other messages keep flowing.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vorlane::double_engine {

// A JSON-RPC error answer, thrown by a method's handler.
struct RpcFailure {
    int code;
    std::string message;
};

class McpChannel {
  public:
    // Writes one message line to standard output.
    void send(const nlohmann::json& message);
    void answer(const nlohmann::json& id, const nlohmann::json& result);
    void answer_error(const nlohmann::json& id, const RpcFailure& failure);

    // Sends a request to the client and blocks until its answer (the whole response message);
    // nothing when the client's input has ended.
    std::optional<nlohmann::json> ask(const std::string& method, nlohmann::json params);

    // Hands a response of the client to the call waiting for it; false when none waits.
    bool take_response(const nlohmann::json& response);

    // The client's input ended: no answer will come.
    void close();

  private:
    std::mutex output_;
    std::mutex pending_mutex_;
    std::map<std::string, std::promise<std::optional<nlohmann::json>>> pending_;
    std::uint64_t next_id_ = 1;
    bool closed_ = false;
};

}  // namespace vorlane::double_engine
