/*
 * Drives one client connection over the PostgreSQL wire protocol, from login to close. Messages
 * are read whole, answered by appending to out_, and written by flush, either after each message
 * or part-way through a large result. Statements report an Outcome: Completed goes on, Failed ends
 * the current Query message, and Closed unwinds to run, which rolls back and closes. The cancel
 * flag is shared through the context so that another connection can set it, and the database and
 * transaction_owner are shared as well.
 */
#include "session.hpp"

#include <sys/socket.h>

#include <cerrno>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "log.hpp"
#include "statement_text.hpp"

namespace vorlane::double_engine {

namespace asio = boost::asio;
using asio::awaitable;

namespace {

constexpr auto kAsTuple = asio::as_tuple(asio::use_awaitable);
// Output is written out once this much has gathered, so large results stream.
constexpr std::size_t kFlushThreshold = 256 * 1024;
// How often a waiting statement looks for a cancel or a client that has left.
constexpr std::chrono::milliseconds kWaitSlice{20};

}  // namespace

awaitable<void> serve_connection(asio::ip::tcp::socket socket, ServerContext& context, int id) {
    Session session(std::move(socket), context, id);
    co_await session.run();
}

Session::Session(asio::ip::tcp::socket socket, ServerContext& context, int id)
    : socket_(std::move(socket)),
      context_(context),
      id_(id),
      cancel_requested_(std::make_shared<bool>(false)) {}

Session::~Session() {
    if (registered_for_cancel_) {
        context_.cancels.remove(id_);
    }
}

awaitable<void> Session::run() {
    log_line("connection " + std::to_string(id_) + " opened");
    const bool started = co_await start_up();
    if (started) {
        co_await serve_messages();
    }
    // The database outlives this connection, so a transaction left open here would stay open for
    // the other clients.
    roll_back_own_transaction();
    close();
    log_line("connection " + std::to_string(id_) + " closed");
}

awaitable<bool> Session::read_exact(char* data, std::size_t size) {
    const auto [error, read] =
        co_await asio::async_read(socket_, asio::buffer(data, size), kAsTuple);
    co_return !error && read == size;
}

awaitable<bool> Session::flush() {
    if (out_.empty()) {
        co_return socket_.is_open();
    }
    const auto [error, written] = co_await asio::async_write(socket_, asio::buffer(out_), kAsTuple);
    // Cleared after a failed write too; the bytes are not retried, because failure means the
    // connection is over.
    out_.clear();
    co_return !error;
}

awaitable<Session::Outcome> Session::stream_pause() {
    if (out_.size() >= kFlushThreshold) {
        const bool written = co_await flush();
        if (!written) {
            co_return Outcome::Closed;
        }
    }
    // Read after the flush, because a cancel may have arrived while the write was under way. The
    // error is only queued here.
    if (*cancel_requested_) {
        send_error("57014", "canceling statement due to user request");
        co_return Outcome::Failed;
    }
    co_return Outcome::Completed;
}

awaitable<Session::Outcome> Session::wait(std::optional<std::chrono::milliseconds> duration) {
    // Sends earlier rows and notices before the pause, so the client sees them while the statement
    // is still waiting.
    const bool written = co_await flush();
    if (!written) {
        co_return Outcome::Closed;
    }
    const auto deadline = duration ? std::chrono::steady_clock::now() + *duration
                                   : std::chrono::steady_clock::time_point::max();
    asio::steady_timer timer(socket_.get_executor());
    while (std::chrono::steady_clock::now() < deadline) {
        if (*cancel_requested_) {
            send_error("57014", "canceling statement due to user request");
            co_return Outcome::Failed;
        }
        if (peer_gone()) {
            co_return Outcome::Closed;
        }
        const auto left = deadline - std::chrono::steady_clock::now();
        // The last slice is shortened to end on the deadline: a 50 ms wait sleeps for about 20, 20
        // and 10 ms.
        timer.expires_after(left < kWaitSlice ? left : kWaitSlice);
        co_await timer.async_wait(kAsTuple);
    }
    co_return Outcome::Completed;
}

bool Session::peer_gone() {
    char byte = 0;
    // MSG_PEEK leaves the byte in the socket for the next read_exact, and MSG_DONTWAIT keeps the
    // call from blocking the thread. The current message has already been read in full, so the
    // byte seen here is a message type.
    const ssize_t got = ::recv(socket_.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got == 0) {
        return true;
    }
    // A client that gives up usually sends Terminate before it closes; nothing can follow it.
    if (got == 1 && byte == 'X') {
        return true;
    }
    // Having nothing to read yet, or being interrupted, is normal for a client that is still
    // there.
    return got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

// May run twice, after a scripted close and again from run; the errors of the second call land in
// ignored.
void Session::close() {
    boost::system::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
}

// An owner is recorded only while none is set, so statements from other connections inside the
// same transaction do not take it over. Zero means no owner.
void Session::note_transaction_owner() {
    if (!context_.database.in_transaction()) {
        context_.transaction_owner = 0;
    } else if (context_.transaction_owner == 0) {
        context_.transaction_owner = id_;
    }
}

void Session::roll_back_own_transaction() {
    if (context_.transaction_owner != id_) {
        return;
    }
    context_.transaction_owner = 0;
    if (!context_.database.in_transaction()) {
        return;
    }
    auto rollback = context_.database.prepare("ROLLBACK");
    if (auto* statement = std::get_if<std::unique_ptr<DemoStatement>>(&rollback)) {
        if ((*statement)->step() != DemoStatement::Step::Failed) {
            log_line("connection " + std::to_string(id_) + " left a transaction open; rolled back");
            return;
        }
    }
    log_line("connection " + std::to_string(id_) + " left a transaction open; rollback failed");
}

void Session::send_error(const std::string& code, const std::string& message,
                         const std::optional<std::string>& detail) {
    pg::MessageWriter(out_).error({"ERROR", code, message, detail});
}

awaitable<void> Session::serve_messages() {
    // After an extended-protocol message everything up to the next Sync is skipped.
    bool skipping_to_sync = false;
    while (true) {
        char header[5];
        const bool got_header = co_await read_exact(header, sizeof header);
        if (!got_header) {
            co_return;
        }
        const char type = header[0];
        const std::int32_t length = pg::read_int32(header + 1);
        // The length counts its own four bytes but not the type byte, so 4 means an empty body.
        // The lower bound is checked first, because the cast would turn a negative value into a
        // huge size.
        if (length < 4 || static_cast<std::size_t>(length) - 4 > pg::kMaxMessageLength) {
            pg::MessageWriter(out_).error({"FATAL", "08P01", "invalid message length", {}});
            co_await flush();
            co_return;
        }
        std::string body(static_cast<std::size_t>(length) - 4, '\0');
        const bool got_body = co_await read_exact(body.data(), body.size());
        if (!got_body) {
            co_return;
        }
        if (type == 'X') {
            co_return;
        }
        if (type == 'S' && skipping_to_sync) {
            skipping_to_sync = false;
            pg::MessageWriter(out_).ready_for_query(context_.database.in_transaction() ? 'T' : 'I');
        } else if (type == 'Q' && !skipping_to_sync) {
            // The text ends at the first zero byte; without one, find gives npos and substr keeps
            // the whole body.
            const bool open = co_await run_query(body.substr(0, body.find('\0')));
            if (!open) {
                co_return;
            }
        } else if (!skipping_to_sync) {
            send_error("0A000", "only the simple query protocol is supported");
            skipping_to_sync = true;
        }
        const bool written = co_await flush();
        if (!written) {
            co_return;
        }
    }
}

awaitable<bool> Session::run_query(const std::string& text) {
    *cancel_requested_ = false;
    const auto statements = split_statements(text);
    if (statements.empty()) {
        pg::MessageWriter(out_).empty_query_response();
    }
    for (const std::string& statement : statements) {
        const Outcome outcome = co_await run_statement(statement);
        // Noted even when the statement failed or the connection closed, so that run can still
        // find a transaction opened here.
        note_transaction_owner();
        if (outcome == Outcome::Closed) {
            co_return false;
        }
        if (outcome == Outcome::Failed) {
            break;
        }
    }
    *cancel_requested_ = false;
    // A failed statement gets here too, because the client waits for ReadyForQuery before it sends
    // its next query.
    pg::MessageWriter(out_).ready_for_query(context_.database.in_transaction() ? 'T' : 'I');
    co_return true;
}

}  // namespace vorlane::double_engine
