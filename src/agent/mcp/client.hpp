#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "agent/mcp/failure.hpp"
#include "agent/mcp/json_rpc.hpp"
#include "async/oneshot.hpp"
#include "base/result.hpp"
#include "base/unique_fd.hpp"

namespace vorlane::agent::mcp {

// The answer to one request of the peer: a result, or an error answer.
using HandlerAnswer = std::variant<Json, RpcError>;

// Answers the peer's requests (and the input requests inside answers). Runs on the runtime,
// several at once; it may wait as long as it needs without holding up other messages.
using RequestHandler =
    std::function<boost::asio::awaitable<HandlerAnswer>(std::string method, Json params)>;

struct ClientLimits {
    // The longest message line read; a longer one ends the connection.
    std::size_t max_line_bytes = 64u << 20;
};

namespace detail {
struct ClientState;
}

// The end of the client's background task, once it has been taken from the client.
class TaskEnd {
  public:
    explicit TaskEnd(async::OneshotReceiver<bool> end) : end_(std::move(end)) {}
    // Completes when the background task has ended.
    boost::asio::awaitable<void> wait();

  private:
    async::OneshotReceiver<bool> end_;
};

// An MCP client on a peer's standard streams: JSON-RPC 2.0, one message per line. A background
// task reads the peer's messages, hands each answer to the request waiting for it and runs the
// handler for each request of the peer. Requests have no time limit of their own: one ends with
// its answer, when the connection ends, when the client is cancelled, or when the caller drops
// it (the peer is then told with notifications/cancelled). Releasing the client cancels it.
class McpClient {
  public:
    // Starts reading `from_peer` at once; writes go to `to_peer`.
    McpClient(const boost::asio::any_io_executor& executor, base::UniqueFd from_peer,
              base::UniqueFd to_peer, RequestHandler handler, ClientLimits limits = {});
    ~McpClient();
    McpClient(const McpClient&) = delete;
    McpClient& operator=(const McpClient&) = delete;

    // The initialize exchange, then notifications/initialized. Gives the peer's initialize result,
    // or the description of what went wrong ("connection closed: initialize response", ...).
    boost::asio::awaitable<Result<Json, std::string>> initialize(Json params);

    // One request; the peer's result.
    boost::asio::awaitable<Result<Json, McpFailure>> request(std::string method, Json params);

    // Runs the handler on several input requests at once; their answers in the same order.
    boost::asio::awaitable<std::vector<HandlerAnswer>> serve_all(
        std::vector<std::pair<std::string, Json>> requests);

    // Stops the client: pending requests fail with "task cancelled for reason {}", the streams
    // are closed and the background task ends. Only the first call counts.
    void cancel(std::optional<std::string> reason = std::nullopt);

    bool cancelled() const;
    // The background task has stopped reading (the peer closed its output, or the client was
    // cancelled).
    bool connection_ended() const;
    // The background task's end; nothing once it has been taken.
    std::optional<TaskEnd> take_task();

  private:
    std::shared_ptr<detail::ClientState> state_;
    std::optional<TaskEnd> task_;
};

}  // namespace vorlane::agent::mcp
