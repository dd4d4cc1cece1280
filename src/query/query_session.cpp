/*
 * Opens connections to the engine on the loopback address and hands each out as a QuerySession,
 * which owns the socket, the unread bytes and the queued notices through one state object. The
 * time limit is applied in connect_engine, around the whole of connect_and_start: TCP connect,
 * start-up message and the exchange that follows. A session is returned only once that exchange is
 * ready; earlier failures become a StatementError with connection_lost set.
 */
#include "query/query_session.hpp"

#include "async/race.hpp"
#include "core/client_identity.hpp"
#include "query/detail/session_state.hpp"
#include "query/query_texts.hpp"
#include "query/statement_errors.hpp"
#include "query/wire/frontend_message.hpp"
#include "query/wire/startup_exchange.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fmt/format.h>

namespace vorlane::query {

namespace asio = boost::asio;
using asio::ip::tcp;

QuerySession::QuerySession(std::unique_ptr<detail::SessionState> state)
    : state_(std::move(state)) {}
// Defaulted where SessionState is complete, since deleting it needs the full type. A moved-from
// session has no state, and the methods below must not be called on it.
QuerySession::QuerySession(QuerySession&&) noexcept = default;
QuerySession& QuerySession::operator=(QuerySession&&) noexcept = default;
QuerySession::~QuerySession() = default;

// More than a query: it reads what arrived while idle, may queue notices and may mark the state
// broken. Call it only between statements, because a response's frames, such as rows, would count
// as a broken stream.
bool QuerySession::is_closed() {
    state_->read_idle_messages();
    return state_->broken;
}

std::string& QuerySession::last_notice_detail() {
    return state_->last_notice_detail;
}

std::vector<Notice> QuerySession::take_notices() {
    std::vector<Notice> taken(std::make_move_iterator(state_->notices.begin()),
                              std::make_move_iterator(state_->notices.end()));
    // The moved-from notices still sit in the queue; without this they would be handed out again.
    state_->notices.clear();
    return taken;
}

namespace {

StatementError connect_failure(std::string reason) {
    return client_failure(fmt::format(texts::kConnectFailed, reason), true);
}

// The parameters of every connection to the engine, and nothing else: what the server does not
// hear from us it takes from its own defaults, never from the user's environment.
std::string engine_startup_message() {
    return wire::startup_message({{"user", "vorlane"},
                                  {"database", "vorlane"},
                                  {"application_name", std::string(core::kClientName)},
                                  // Result text goes to the page as JSON, so ask for UTF-8 whatever
                                  // the database's own encoding is.
                                  {"client_encoding", "UTF8"}});
}

// TCP connect, start-up and authentication, without a limit of its own.
asio::awaitable<Result<QuerySession, StatementError>> connect_and_start(std::uint16_t port) {
    tcp::socket socket(co_await asio::this_coro::executor);
    const tcp::endpoint engine(asio::ip::address_v4::loopback(), port);
    auto [connected] = co_await socket.async_connect(engine, asio::as_tuple(asio::use_awaitable));
    if (connected)
        co_return fail(connect_failure(io_reason(connected)));
    // Failure is ignored because the option only affects latency: it sends small messages without
    // delay.
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);

    auto state = std::make_unique<detail::SessionState>(std::move(socket), wire::ReceiveBuffer());
    const std::string startup = engine_startup_message();
    const boost::system::error_code sent = co_await state->write_all(startup);
    if (sent)
        co_return fail(connect_failure(io_reason(sent)));
    wire::StartupExchange exchange;
    for (;;) {
        // Tried before each read, so a reply already complete in the buffer never waits for more
        // bytes.
        auto step = exchange.advance(state->received);
        if (step.kind == wire::StartupExchange::Step::Kind::ready)
            break;
        if (step.kind == wire::StartupExchange::Step::Kind::failed) {
            // Makes the state's destructor skip the goodbye message and just close the socket.
            state->broken = true;
            co_return fail(connect_failure(std::move(step.reason)));
        }
        const boost::system::error_code read = co_await state->read_more();
        if (read) {
            state->broken = true;
            co_return fail(connect_failure(io_reason(read)));
        }
    }
    state->received.shrink_to_usual();
    co_return QuerySession(std::move(state));
}

}  // namespace

asio::awaitable<Result<QuerySession, StatementError>> connect_engine(
    std::uint16_t port, std::chrono::milliseconds limit) {
    auto outcome = co_await async::with_timeout(connect_and_start(port), limit);
    // Empty means the limit passed. Otherwise the value is itself a Result, so a failure within
    // the limit keeps its own reason.
    if (!outcome)
        co_return fail(client_failure(texts::kConnectTimedOut, true));
    co_return std::move(outcome).value();
}

asio::awaitable<Result<QuerySession, StatementError>> open_query_session(std::uint16_t port,
                                                                         ConnectLimits limits) {
    return connect_engine(port, limits.session);
}

}  // namespace vorlane::query
