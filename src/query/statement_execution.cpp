#include "query/statement_execution.hpp"

#include "query/detail/session_state.hpp"
#include "query/notice_rule.hpp"
#include "query/query_texts.hpp"
#include "query/statement_errors.hpp"
#include "query/wire/frontend_message.hpp"
#include "query/wire/response_reader.hpp"

#include <boost/asio/error.hpp>

#include <optional>

namespace vorlane::query {

namespace asio = boost::asio;

namespace {

using Step = wire::ResponseReader::Step;

void send_notices(QuerySession& session, const ResultSink& sink) {
    for (Notice& notice : session.take_notices()) {
        if (auto shown = apply_notice_rule(session.last_notice_detail(), std::move(notice)))
            sink(ResultNotice{std::move(*shown)});
    }
}

// Sends the Query message; the failure when it cannot be sent.
asio::awaitable<std::optional<StatementError>> send_query(detail::SessionState& state,
                                                          const std::string& sql) {
    if (state.broken)
        co_return client_failure(texts::kConnectionClosed, true);
    // The Query message carries the text as a C string: whatever followed a NUL would be cut off
    // without a word, and a shorter statement than the one written would run.
    if (sql.find('\0') != std::string::npos)
        co_return client_failure(texts::kNulInText, false);
    const std::string message = wire::query_message(sql);
    state.start_response();
    const boost::system::error_code sent = co_await state.write_all(message);
    if (sent) {
        state.broken = true;
        co_return io_failure(sent);
    }
    co_return std::nullopt;
}

}  // namespace

asio::awaitable<Result<std::uint64_t, StatementError>> run_simple_query(QuerySession& session,
                                                                        std::string sql,
                                                                        const ResultSink& sink,
                                                                        const ReadPace& pace) {
    detail::SessionState& state = session.state();
    std::optional<StatementError> failure = co_await send_query(state, sql);
    const bool sent = !failure;
    RowBatcher batcher(sink);
    wire::ResponseReader reader;
    // After an error the server skips the rest of the text and ends with ReadyForQuery, which is
    // read so the connection stays usable.
    for (bool over = !sent; !over;) {
        switch (reader.next(state.received)) {
            case Step::need_more: {
                // Only while events are still being made: after a failure the rest of the
                // response is read without sending anything.
                if (pace && !failure) {
                    try {
                        co_await pace();
                    } catch (...) {
                        state.broken = true;
                        throw;
                    }
                }
                const boost::system::error_code read = co_await state.read_more();
                if (read == asio::error::operation_aborted) {
                    // Abandoned mid-response: nothing more is sent, not even the notices, and the
                    // half-read connection cannot be used again.
                    state.broken = true;
                    co_return fail(client_failure(texts::kAbandoned, true));
                }
                if (read) {
                    // A server that reported why it ends the connection keeps its report; the
                    // session is replaced all the same, as it shows itself closed.
                    state.broken = true;
                    if (!failure)
                        failure = io_failure(read);
                    over = true;
                }
                break;
            }
            case Step::columns:
                if (!failure)
                    sink(ResultColumns{std::move(reader.columns())});
                break;
            case Step::row:
                if (!failure)
                    batcher.add_row(reader.row());
                break;
            case Step::notice:
                state.notices.push_back(notice_from(std::move(reader.report())));
                break;
            case Step::server_error:
                if (!failure)
                    failure = server_failure(std::move(reader.report()));
                batcher.discard();
                break;
            case Step::copy:
                // COPY would leave the connection in a sub-protocol this reader does not speak;
                // the connection is given up rather than left hanging.
                state.broken = true;
                failure = client_failure(texts::kCopyUnsupported, true);
                over = true;
                break;
            case Step::malformed:
                state.broken = true;
                failure = client_failure(texts::kUnreadableMessage, true);
                over = true;
                break;
            case Step::ready:
                over = true;
                break;
        }
    }
    if (failure)
        batcher.discard();
    else
        batcher.flush();
    state.received.shrink_to_usual();

    send_notices(session, sink);
    if (failure)
        co_return fail(std::move(*failure));
    co_return batcher.rows_delivered();
}

asio::awaitable<Result<QueryResult, StatementError>> collect_query(QuerySession& session,
                                                                   std::string sql) {
    QueryResult collected;
    const ResultSink gather = [&collected](ResultEvent&& event) {
        if (auto* columns = std::get_if<ResultColumns>(&event)) {
            collected.columns = std::move(columns->names);
        } else if (auto* rows = std::get_if<ResultRows>(&event)) {
            for (std::size_t row = 0; row < rows->rows.size(); ++row)
                collected.rows.push_back(rows->rows.row(row));
        } else {
            collected.notices.push_back(std::move(std::get<ResultNotice>(event).notice));
        }
    };
    const ReadPace unpaced;
    auto outcome = co_await run_simple_query(session, std::move(sql), gather, unpaced);
    if (!outcome)
        co_return fail(std::move(outcome).error());
    co_return std::move(collected);
}

}  // namespace vorlane::query
