// One client connection: start-up, then simple queries until the client leaves.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "pg_messages.hpp"
#include "scenario.hpp"
#include "server_context.hpp"

namespace vorlane::double_engine {

struct HookProgress;

// Serves one accepted connection to its end; never throws.
boost::asio::awaitable<void> serve_connection(boost::asio::ip::tcp::socket socket,
                                              ServerContext& context, int id);

class Session {
  public:
    Session(boost::asio::ip::tcp::socket socket, ServerContext& context, int id);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Serves the connection until the client leaves or a fatal protocol error; never throws.
    boost::asio::awaitable<void> run();

  private:
    // How a statement ended: go on with the next one, stop the Query message (an error was
    // sent), or the connection is gone.
    enum class Outcome { Completed, Failed, Closed };

    // Returns false when the connection ends before `size` bytes arrive.
    boost::asio::awaitable<bool> read_exact(char* data, std::size_t size);
    // Writes the gathered output; returns false when the client is gone.
    boost::asio::awaitable<bool> flush();
    // Flushes when enough output has gathered, then reports a cancel as a failed statement.
    boost::asio::awaitable<Outcome> stream_pause();
    // Waits `duration` (for ever when none) while watching for a cancel or the client leaving.
    boost::asio::awaitable<Outcome> wait(std::optional<std::chrono::milliseconds> duration);
    // True when the client has closed its end or sent Terminate.
    bool peer_gone();
    void close();
    // Notes which connection holds the demo database's open transaction after a Query message.
    void note_transaction_owner();
    // Rolls back the transaction this connection left open; the database is shared by all.
    void roll_back_own_transaction();

    // Returns true once the client is logged in; false when it left, cancelled or was refused.
    boost::asio::awaitable<bool> start_up();
    // Queues the answer to a StartupMessage; returns false when it is refused (FATAL queued).
    bool accept_startup(const std::string& body);
    boost::asio::awaitable<void> serve_messages();
    // Runs one Query message through ReadyForQuery; returns false when the connection is gone.
    boost::asio::awaitable<bool> run_query(const std::string& text);
    // Each returns how the statement ended; its messages are queued or already written.
    boost::asio::awaitable<Outcome> run_statement(const std::string& statement);
    boost::asio::awaitable<Outcome> run_hook(const StatementHook& hook);
    boost::asio::awaitable<Outcome> run_step(const Step& step, HookProgress& progress);
    boost::asio::awaitable<Outcome> run_sqlite(const std::string& statement);
    Outcome send_answer(const StatementAnswer& answer);
    void send_error(const std::string& code, const std::string& message,
                    const std::optional<std::string>& detail = std::nullopt);

    boost::asio::ip::tcp::socket socket_;
    ServerContext& context_;
    const int id_;
    std::string out_;                         // server messages not yet written
    std::shared_ptr<bool> cancel_requested_;  // set by a CancelRequest for this connection
    bool registered_for_cancel_ = false;
};

}  // namespace vorlane::double_engine
