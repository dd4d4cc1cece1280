#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "agent/jsonrpc/messages.hpp"
#include "agent/mcp/failure.hpp"
#include "async/oneshot.hpp"
#include "base/result.hpp"
#include "base/unique_fd.hpp"

namespace vorlane::agent::mcp {

using jsonrpc::RpcError;

// The answer to one request of the peer: a result, or an error answer.
using HandlerAnswer = jsonrpc::Outcome;

// Answers the peer's requests (and the input requests inside answers). Runs on the runtime,
// several at once; it may wait as long as it needs without holding up other messages.
using RequestHandler =
    std::function<boost::asio::awaitable<HandlerAnswer>(std::string method, Json params)>;

struct ClientLimits {
    // The longest message line read; a longer one closes the connection.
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

// An MCP client on a peer's standard streams: the handshake and the input rounds of MCP on a
// JSON-RPC connection. The connection's reader hands each request of the peer to the handler, on
// a task of its own, and writes its answer; notifications are not looked at. Lines are read with
// invalid UTF-8 replaced, up to the line cap. Requests have no time limit of their own: one ends
// with its answer, when the connection ends, when the client is cancelled, or when the caller
// drops it (the peer is then told with notifications/cancelled). Releasing the client cancels it.
class McpClient {
  public:
    // Starts reading `from_peer` at once; writes go to `to_peer`.
    McpClient(const boost::asio::any_io_executor& executor, base::UniqueFd from_peer,
              base::UniqueFd to_peer, RequestHandler handler, ClientLimits limits = {});
    ~McpClient();
    McpClient(const McpClient&) = delete;
    McpClient& operator=(const McpClient&) = delete;

    // The initialize exchange, then notifications/initialized. Gives the peer's initialize result.
    // Requests and notifications of the peer before the result are served as always; another
    // answer than the one to initialize fails the handshake.
    boost::asio::awaitable<Result<Json, HandshakeFailure>> initialize(Json params);

    // One request; the peer's result.
    boost::asio::awaitable<Result<Json, McpFailure>> request(std::string method, Json params);

    // Runs the handler on several input requests at once; their answers in the same order.
    boost::asio::awaitable<std::vector<HandlerAnswer>> serve_all(
        std::vector<std::pair<std::string, Json>> requests);

    // Closes gently, then cancels: waits, at most `owed`, until every request of the peer that is
    // being served has been answered, so that an answer the peer is owed is written first; then
    // ends the peer's input and waits, at most `exit`, for the peer to end its output.
    boost::asio::awaitable<void> close(std::chrono::milliseconds owed,
                                       std::chrono::milliseconds exit);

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
};

}  // namespace vorlane::agent::mcp
