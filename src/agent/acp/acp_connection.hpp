#pragma once

#include "agent/acp/acp_types.hpp"
#include "agent/acp/message_queue.hpp"
#include "agent/jsonrpc/connection.hpp"
#include "base/result.hpp"
#include "core/log_tail.hpp"
#include "platform/piped_child.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vorlane::agent::acp {

class AcpConnection;

// A request that has been written: its reply, when it comes.
class PendingReply {
  public:
    PendingReply(std::shared_ptr<AcpConnection> connection, jsonrpc::PendingCall call)
        : connection_(std::move(connection)), call_(std::move(call)) {}

    // The result value, Remote for an error object, Unreadable for a reply that could not be
    // read, Closed or Oversized when the connection ends first.
    boost::asio::awaitable<Result<nlohmann::json, AcpError>> get();

  private:
    std::shared_ptr<AcpConnection> connection_;
    jsonrpc::PendingCall call_;
};

// The program's end of an agent's Agent Client Protocol pipe: the JSON-RPC connection with the
// agent's lines capped at 16 MiB and invalid UTF-8 ending it, requests numbered 1, 2, 3, ...,
// and the agent's requests and notifications queued for whoever drives the session. Nothing here
// has a time limit; callers race what they await. Shared by whoever uses it; dropping the last
// reference stops the reader, closes the agent's input and ends the agent process.
class AcpConnection : public std::enable_shared_from_this<AcpConnection> {
  public:
    // The longest line of the agent read.
    static constexpr std::size_t kLineCap = 16u << 20;

    struct Opened {
        std::shared_ptr<AcpConnection> connection;
        MessageReceiver incoming;  // the agent's requests and notifications, in order
    };

    // Takes over the agent's streams, standard-error tail and process guard and starts the
    // reader on `executor`. Never fails.
    static Opened connect(const boost::asio::any_io_executor& executor, platform::PipedChild agent);

    AcpConnection(const boost::asio::any_io_executor& executor, platform::PipedChild& agent,
                  MessageSender queue);
    AcpConnection(const AcpConnection&) = delete;
    AcpConnection& operator=(const AcpConnection&) = delete;

    // Sends a request and waits for its reply: the result value (null included), or the AcpError.
    // Closed at once, without writing, once the connection is closed.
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

    // True once the agent's output ended or a write failed; final.
    bool is_closed() const;

    // Waits until the agent process has ended, so that its standard-error tail holds everything it
    // wrote, or until `limit` has passed. For failure texts after the connection closed.
    boost::asio::awaitable<void> settle(std::chrono::milliseconds limit);

    // The newest `count` lines of the agent's standard error, oldest first.
    std::vector<std::string> stderr_lines(std::size_t count) const;

  private:
    // Declared first, released last: the agent ends after its streams are closed.
    std::unique_ptr<platform::SupervisedChild> child_;
    std::shared_ptr<core::LogTail> stderr_tail_;
    jsonrpc::Connection connection_;
};

}  // namespace vorlane::agent::acp
