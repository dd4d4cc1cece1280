#include "query/statement_execution.hpp"

#include "query/detail/session_state.hpp"
#include "query/notice_rule.hpp"
#include "query/pg_errors.hpp"

#include <optional>

namespace vorlane::query {

namespace asio = boost::asio;

namespace {

StatementError cancelled_error() {
    return client_failure("The statement was abandoned.", true);
}

// The Query message carries the text as a C string: whatever followed a NUL would be cut off
// without a word, and a shorter statement than the one written would run.
StatementError nul_in_text() {
    return client_failure(
        "Could not send the statement: it contains a NUL character, "
        "which the engine cannot receive.",
        false);
}

// COPY would leave the connection in a sub-protocol that this client does not speak; the
// connection is given up rather than left hanging.
StatementError copy_unsupported() {
    return client_failure("COPY statements are not supported here.", true);
}

std::vector<std::string> column_names(const PGresult* result) {
    const int count = PQnfields(result);
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int column = 0; column < count; ++column)
        names.emplace_back(PQfname(result, column));
    return names;
}

Row row_at(const PGresult* result, int row_number) {
    const int count = PQnfields(result);
    Row row;
    row.reserve(static_cast<std::size_t>(count));
    for (int column = 0; column < count; ++column) {
        if (PQgetisnull(result, row_number, column))
            row.emplace_back(std::nullopt);
        else
            row.emplace_back(std::in_place, PQgetvalue(result, row_number, column),
                             static_cast<std::size_t>(PQgetlength(result, row_number, column)));
    }
    return row;
}

// How a wait on the socket ended.
enum class Progress { ready, failed, cancelled };

// Sends the whole query out, waiting while the socket is full.
asio::awaitable<Progress> flush_query(detail::SessionState& state) {
    for (;;) {
        const int flushed = PQflush(state.conn.get());
        if (flushed == 0)
            co_return Progress::ready;
        if (flushed < 0)
            co_return Progress::failed;
        // Awaited into a variable: g++ 12 miscompiles co_await inside an if condition.
        const boost::system::error_code waited = co_await state.socket.wait_writable();
        if (waited)
            co_return Progress::cancelled;
    }
}

// Reads until libpq has a whole result (or the end of the response) ready for PQgetResult. A
// failed read leaves the connection bad, and PQgetResult then reports why.
asio::awaitable<Progress> await_result(detail::SessionState& state) {
    PGconn* conn = state.conn.get();
    // Input is read only when libpq lacks a whole message: reading ahead while complete rows
    // are buffered would make libpq move its ever-growing buffer once per row.
    while (PQisBusy(conn)) {
        if (PQconsumeInput(conn) == 0 || !PQisBusy(conn))
            break;
        const boost::system::error_code waited = co_await state.socket.wait_readable();
        if (waited)
            co_return Progress::cancelled;
    }
    co_return Progress::ready;
}

void send_notices(QuerySession& session, const ResultSink& sink) {
    for (Notice& notice : session.take_notices()) {
        if (auto shown = apply_notice_rule(session.last_notice_detail(), std::move(notice)))
            sink(ResultNotice{std::move(*shown)});
    }
}

}  // namespace

asio::awaitable<Result<std::uint64_t, StatementError>> run_simple_query(QuerySession& session,
                                                                        std::string sql,
                                                                        const ResultSink& sink) {
    detail::SessionState& state = session.state();
    PGconn* conn = state.conn.get();
    std::optional<StatementError> failure;
    if (sql.find('\0') != std::string::npos) {
        failure = nul_in_text();
    } else if (PQsendQuery(conn, sql.c_str()) == 0) {
        failure = statement_error_from(conn);
    } else {
        PQsetSingleRowMode(conn);
        const Progress sent = co_await flush_query(state);
        if (sent == Progress::cancelled)
            co_return fail(cancelled_error());
        if (sent == Progress::failed)
            failure = statement_error_from(conn);
    }

    RowBatcher batcher(sink);
    // Whether the current result's columns were sent: single-row mode repeats the description on
    // every row and ends each result with an empty one.
    bool columns_sent = false;
    while (!failure || !failure->connection_lost) {
        // An abandoned statement sends nothing more, not even its notices.
        const Progress progress = co_await await_result(state);
        if (progress == Progress::cancelled)
            co_return fail(cancelled_error());
        detail::PgResultPtr result(PQgetResult(conn));
        if (!result)
            break;
        switch (PQresultStatus(result.get())) {
            case PGRES_SINGLE_TUPLE:
                if (failure)
                    break;
                if (!columns_sent) {
                    sink(ResultColumns{column_names(result.get())});
                    columns_sent = true;
                }
                batcher.add_row(row_at(result.get(), 0));
                break;
            case PGRES_TUPLES_OK:
                if (!failure && !columns_sent)
                    sink(ResultColumns{column_names(result.get())});
                // Normally empty in single-row mode; rows here are taken rather than lost.
                for (int row = 0; !failure && row < PQntuples(result.get()); ++row)
                    batcher.add_row(row_at(result.get(), row));
                columns_sent = false;
                break;
            case PGRES_COPY_IN:
            case PGRES_COPY_OUT:
            case PGRES_COPY_BOTH:
                if (!failure)
                    failure = copy_unsupported();
                failure->connection_lost = true;
                break;
            case PGRES_BAD_RESPONSE:
            case PGRES_FATAL_ERROR:
                if (!failure)
                    failure = statement_error_from(result.get(), conn);
                batcher.discard();
                break;
            default:
                break;
        }
        // After a lost connection libpq has nothing more to give; stop rather than spin.
        if (PQstatus(conn) == CONNECTION_BAD) {
            if (!failure)
                failure = statement_error_from(conn);
            break;
        }
    }
    if (!failure)
        batcher.flush();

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
            for (Row& row : rows->rows)
                collected.rows.push_back(std::move(row));
        } else {
            collected.notices.push_back(std::move(std::get<ResultNotice>(event).notice));
        }
    };
    auto outcome = co_await run_simple_query(session, std::move(sql), gather);
    if (!outcome)
        co_return fail(std::move(outcome).error());
    co_return std::move(collected);
}

}  // namespace vorlane::query
