#include "query/query_session.hpp"

#include "query/detail/session_state.hpp"
#include "query/pg_errors.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <poll.h>

#include <string>

namespace vorlane::query {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

namespace detail {

namespace {

asio::awaitable<boost::system::error_code> wait_for(asio::posix::stream_descriptor& socket,
                                                    asio::posix::descriptor_base::wait_type type) {
    boost::system::error_code error;
    co_await socket.async_wait(type, asio::redirect_error(asio::use_awaitable, error));
    co_return error;
}

// libpq calls this while it parses a NoticeResponse; the notice joins the session's queue.
void queue_notice(void* arg, const PGresult* result) {
    auto* state = static_cast<SessionState*>(arg);
    const auto field = [&](int code) {
        const char* value = PQresultErrorField(result, code);
        return value ? std::string(value) : std::string();
    };
    const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL);
    state->notices.push_back(Notice{
        .severity = field(PG_DIAG_SEVERITY),
        .code = field(PG_DIAG_SQLSTATE),
        .message = field(PG_DIAG_MESSAGE_PRIMARY),
        .detail = detail ? std::optional<std::string>(detail) : std::nullopt,
    });
}

}  // namespace

asio::awaitable<boost::system::error_code> BorrowedSocket::wait_readable() {
    return wait_for(socket_, asio::posix::descriptor_base::wait_read);
}

asio::awaitable<boost::system::error_code> BorrowedSocket::wait_writable() {
    return wait_for(socket_, asio::posix::descriptor_base::wait_write);
}

SessionState::SessionState(PgConnPtr connection, const asio::any_io_executor& executor)
    : conn(std::move(connection)), socket(executor, PQsocket(conn.get())) {
    PQsetNoticeReceiver(conn.get(), queue_notice, this);
}

}  // namespace detail

QuerySession::QuerySession(std::unique_ptr<detail::SessionState> state)
    : state_(std::move(state)) {}
QuerySession::QuerySession(QuerySession&&) noexcept = default;
QuerySession& QuerySession::operator=(QuerySession&&) noexcept = default;
QuerySession::~QuerySession() = default;

bool QuerySession::is_closed() {
    PGconn* conn = state_->conn.get();
    // A peer that closed the socket shows up only when libpq reads, so read what is waiting. The
    // bound keeps a chatty peer from holding us here; closure after that is caught on first use.
    for (int round = 0; round < 16 && PQstatus(conn) == CONNECTION_OK; ++round) {
        pollfd waiting{.fd = PQsocket(conn), .events = POLLIN, .revents = 0};
        if (::poll(&waiting, 1, 0) <= 0)
            break;
        if (PQconsumeInput(conn) == 0)
            break;
    }
    return PQstatus(conn) != CONNECTION_OK;
}

std::string& QuerySession::last_notice_detail() {
    return state_->last_notice_detail;
}

std::vector<Notice> QuerySession::take_notices() {
    std::vector<Notice> taken(std::make_move_iterator(state_->notices.begin()),
                              std::make_move_iterator(state_->notices.end()));
    state_->notices.clear();
    return taken;
}

namespace {

StatementError connect_failure(std::string reason) {
    return client_failure("Could not connect to the engine: " + reason, true);
}

StatementError connect_timed_out() {
    return client_failure("Timed out connecting to the engine.", true);
}

}  // namespace

asio::awaitable<Result<QuerySession, StatementError>> connect_engine(
    std::uint16_t port, std::chrono::milliseconds limit) {
    const auto executor = co_await asio::this_coro::executor;
    asio::steady_timer deadline(executor, limit);

    const std::string port_text = std::to_string(port);
    // client_encoding: result text goes to the page as JSON, so ask for UTF-8 whatever the
    // database's own encoding is.
    const char* const keys[] = {"host",
                                "port",
                                "user",
                                "dbname",
                                "application_name",
                                "sslmode",
                                "gssencmode",
                                "client_encoding",
                                nullptr};
    const char* const values[] = {
        "127.0.0.1", port_text.c_str(), "vorlane", "vorlane", "vorlane-workbench",
        "disable",   "disable",         "UTF8",    nullptr};
    detail::PgConnPtr conn(PQconnectStartParams(keys, values, 0));
    if (!conn)
        co_return fail(connect_failure("out of memory"));
    if (PQstatus(conn.get()) == CONNECTION_BAD)
        co_return fail(connect_failure(detail::connection_error_text(conn.get())));

    // libpq's connect_timeout cannot go below 2 s, so the connect runs non-blocking against our
    // own deadline.
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (polling != PGRES_POLLING_OK) {
        if (polling == PGRES_POLLING_FAILED)
            co_return fail(connect_failure(detail::connection_error_text(conn.get())));
        // The socket can change between attempts, so it is borrowed afresh for each wait.
        detail::BorrowedSocket socket(executor, PQsocket(conn.get()));
        auto ready =
            polling == PGRES_POLLING_READING ? socket.wait_readable() : socket.wait_writable();
        const auto first =
            co_await (std::move(ready) || deadline.async_wait(asio::as_tuple(asio::use_awaitable)));
        // The deadline passed, or whoever waits for the connect gave up on it.
        if (first.index() == 1 || std::get<0>(first))
            co_return fail(connect_timed_out());
        polling = PQconnectPoll(conn.get());
    }

    if (PQsetnonblocking(conn.get(), 1) != 0)
        co_return fail(connect_failure(detail::connection_error_text(conn.get())));
    co_return QuerySession(std::make_unique<detail::SessionState>(std::move(conn), executor));
}

asio::awaitable<Result<QuerySession, StatementError>> open_query_session(std::uint16_t port,
                                                                         ConnectLimits limits) {
    return connect_engine(port, limits.session);
}

}  // namespace vorlane::query
