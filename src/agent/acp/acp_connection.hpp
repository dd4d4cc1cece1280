#pragma once

#include "agent/acp/acp_types.hpp"
#include "agent/acp/line_framer.hpp"
#include "agent/acp/message_queue.hpp"
#include "async/oneshot.hpp"
#include "async/runtime.hpp"
#include "base/result.hpp"
#include "core/log_tail.hpp"
#include "engine/supervised_child.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::agent::acp {

namespace detail {
struct ConnectionCore;
struct Writer;
}  // namespace detail

class AcpConnection;

// A request that has been written: its reply, when it comes.
class PendingReply {
  public:
    PendingReply(std::shared_ptr<AcpConnection> connection,
                 async::OneshotReceiver<Result<nlohmann::json, AcpError>> slot)
        : connection_(std::move(connection)), slot_(std::move(slot)) {}

    // The result value, Remote for an error object, Closed when the connection ends first.
    boost::asio::awaitable<Result<nlohmann::json, AcpError>> get();

  private:
    std::shared_ptr<AcpConnection> connection_;
    async::OneshotReceiver<Result<nlohmann::json, AcpError>> slot_;
};

// The program's end of an agent's Agent Client Protocol pipe: requests matched to their replies
// by id, notifications, replies to the agent's own requests, and one reader task that routes
// every line the agent writes. Nothing here has a time limit; callers race what they await.
// Shared by whoever uses it; dropping the last reference stops the reader, closes the agent's
// input and ends the agent process.
class AcpConnection : public std::enable_shared_from_this<AcpConnection> {
  public:
    struct Opened {
        std::shared_ptr<AcpConnection> connection;
        MessageReceiver incoming;  // the agent's requests and notifications, in order
    };

    // Takes over the agent's streams, standard-error tail and process guard and starts the
    // reader on `executor`. Never fails. `line_cap` bounds one line of the agent's output.
    static Opened connect(const boost::asio::any_io_executor& executor, engine::McpProcess agent,
                          std::size_t line_cap = LineFramer::kDefaultCap);

    ~AcpConnection();
    AcpConnection(const AcpConnection&) = delete;
    AcpConnection& operator=(const AcpConnection&) = delete;

    // Sends a request (ids count 1, 2, 3, ... per connection) and waits for its reply: the
    // result value (null included), Remote for an error object, Closed when the connection
    // ends first or the request cannot be written.
    boost::asio::awaitable<Result<nlohmann::json, AcpError>> request(std::string method,
                                                                     nlohmann::json params);

    // Writes a request and returns once it is written, so that what the caller writes next
    // follows it; Closed when it cannot be written.
    boost::asio::awaitable<Result<PendingReply, AcpError>> send_request(std::string method,
                                                                        nlohmann::json params);

    // Sends a notification; Closed when it cannot be written.
    boost::asio::awaitable<Result<void, AcpError>> notify(std::string method,
                                                          nlohmann::json params);

    // Answers the agent's request `id` (as received). A failed write is not reported; it closes
    // the connection all the same.
    boost::asio::awaitable<void> respond(nlohmann::json id, AcpReply reply);

    // Writes one whole line (a serialised message and its line feed) under the writer lock.
    // Closed at once when the connection is closed; a failed write closes it.
    boost::asio::awaitable<Result<void, AcpError>> write_line(std::string line);

    // True once the agent's output ended or a write failed; final.
    bool is_closed() const;

    // Waits until the agent process has ended, so that its standard-error tail holds everything it
    // wrote, or until `limit` has passed. For failure texts after the connection closed.
    boost::asio::awaitable<void> settle(std::chrono::milliseconds limit);

    // The newest `count` lines of the agent's standard error, oldest first.
    std::vector<std::string> stderr_lines(std::size_t count) const;

  private:
    AcpConnection(std::shared_ptr<detail::ConnectionCore> core,
                  std::unique_ptr<detail::Writer> writer,
                  std::shared_ptr<core::LogTail> stderr_tail,
                  std::unique_ptr<engine::SupervisedChild> child);

    std::shared_ptr<detail::ConnectionCore> core_;  // shared with the reader
    std::unique_ptr<detail::Writer> writer_;        // the agent's standard input
    std::shared_ptr<core::LogTail> stderr_tail_;
    std::unique_ptr<engine::SupervisedChild> child_;  // ends the agent when released
    async::TaskHandle reader_;
};

}  // namespace vorlane::agent::acp
