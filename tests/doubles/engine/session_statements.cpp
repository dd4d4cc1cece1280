// Running one statement on a session: a scenario hook, a built-in statement, or SQLite.
#include <cstdlib>

#include <boost/asio/use_awaitable.hpp>

#include "builtin_statements.hpp"
#include "log.hpp"
#include "session.hpp"
#include "statement_text.hpp"

namespace vorlane::double_engine {

namespace asio = boost::asio;
using asio::awaitable;

namespace {

constexpr std::size_t kLoggedStatementChars = 200;

// Returns a cell of exactly `bytes` bytes: `fill` repeated while it fits, then 'x'.
std::string filled_cell(std::int64_t bytes, const std::string& fill) {
    // A negative count gives an empty cell; cast directly, it would become a huge size.
    const auto size = static_cast<std::size_t>(bytes < 0 ? 0 : bytes);
    std::string cell;
    cell.reserve(size);
    while (cell.size() + fill.size() <= size) {
        cell += fill;
    }
    // With 7 bytes and the fill "ab" the cell holds "ababab" by now, and one 'x' completes it.
    cell.append(size - cell.size(), 'x');
    return cell;
}

}  // namespace

// What a hook has sent so far.
struct HookProgress {
    // Guards against rows with no RowDescription before them, and picks the SELECT tag in
    // run_hook.
    bool columns_sent = false;
    std::size_t column_count = 0;
    std::size_t rows_sent = 0;
    bool finished = false;  // a step ended the statement
};

// Tries the three sources in order, so a scenario hook can override a built-in statement, and a
// built-in one comes before the database. Hooks and built-ins are matched on the trimmed text,
// while SQLite gets the statement as it was split from the query.
awaitable<Session::Outcome> Session::run_statement(const std::string& statement) {
    const std::string significant = significant_text(statement);
    if (context_.debug) {
        log_line("connection " + std::to_string(id_) +
                 " statement: " + significant.substr(0, kLoggedStatementChars));
    }
    if (const StatementHook* hook = find_hook(context_.scenario, significant)) {
        co_return co_await run_hook(*hook);
    }
    if (auto answer = answer_builtin(significant, context_.registry, context_.version)) {
        const Outcome outcome = send_answer(*answer);
        if (outcome != Outcome::Completed) {
            co_return outcome;
        }
        co_return co_await stream_pause();
    }
    co_return co_await run_sqlite(statement);
}

Session::Outcome Session::send_answer(const StatementAnswer& answer) {
    if (const auto* error = std::get_if<StatementError>(&answer)) {
        send_error(error->code, error->message, error->detail);
        return Outcome::Failed;
    }
    const auto& result = std::get<ResultSet>(answer);
    pg::MessageWriter writer(out_);
    writer.row_description(result.columns);
    for (const auto& row : result.rows) {
        writer.data_row(row);
    }
    // An empty tag stands for a plain row result: three rows give "SELECT 3".
    writer.command_complete(result.tag.empty() ? "SELECT " + std::to_string(result.rows.size())
                                               : result.tag);
    return Outcome::Completed;
}

// Steps the query one row at a time and calls stream_pause after each, so a large result is
// written in pieces and can be cancelled between rows. Rows queued or written before a failure are
// kept, and the error follows them.
awaitable<Session::Outcome> Session::run_sqlite(const std::string& statement) {
    auto prepared = context_.database.prepare(statement);
    if (auto* error = std::get_if<StatementError>(&prepared)) {
        send_error(error->code, error->message, error->detail);
        co_return Outcome::Failed;
    }
    // The variant in prepared still owns the statement and query only refers to it, so prepared
    // must live until the loop is done.
    auto& query = *std::get<std::unique_ptr<DemoStatement>>(prepared);
    const auto columns = query.column_names();
    if (!columns.empty()) {
        pg::MessageWriter(out_).row_description(columns);
    }
    std::size_t rows = 0;
    while (true) {
        const DemoStatement::Step step = query.step();
        if (step == DemoStatement::Step::Failed) {
            const StatementError error = query.error();
            send_error(error.code, error.message, error.detail);
            co_return Outcome::Failed;
        }
        if (step == DemoStatement::Step::Done) {
            break;
        }
        pg::MessageWriter(out_).data_row(query.row());
        ++rows;
        const Outcome outcome = co_await stream_pause();
        if (outcome != Outcome::Completed) {
            co_return outcome;
        }
    }
    pg::MessageWriter(out_).command_complete(query.completion_tag(rows));
    co_return Outcome::Completed;
}

awaitable<Session::Outcome> Session::run_hook(const StatementHook& hook) {
    HookProgress progress;
    for (const Step& step : hook.steps) {
        const Outcome outcome = co_await run_step(step, progress);
        // A Complete step sets finished after queueing its own tag, so returning here keeps the
        // default tag below from being sent as well.
        if (outcome != Outcome::Completed || progress.finished) {
            co_return outcome;
        }
    }
    // Default ending for a script without a Complete step: Columns and two Row steps give "SELECT
    // 2", while a script without Columns gives "OK".
    pg::MessageWriter(out_).command_complete(
        progress.columns_sent ? "SELECT " + std::to_string(progress.rows_sent) : "OK");
    co_return co_await stream_pause();
}

// Handles one step per call. Branches that do not return fall through to Completed at the end,
// with any output left in out_ until a later flush.
awaitable<Session::Outcome> Session::run_step(const Step& step, HookProgress& progress) {
    pg::MessageWriter writer(out_);
    if (const auto* columns = std::get_if<step::Columns>(&step)) {
        writer.row_description(columns->names);
        progress.columns_sent = true;
        progress.column_count = columns->names.size();
    } else if (const auto* row = std::get_if<step::Row>(&step)) {
        if (!progress.columns_sent) {
            send_error("XX000", "scenario error: a row before any columns");
            co_return Outcome::Failed;
        }
        writer.data_row(row->cells);
        ++progress.rows_sent;
        co_return co_await stream_pause();
    } else if (const auto* rows = std::get_if<step::Rows>(&step)) {
        if (!progress.columns_sent) {
            send_error("XX000", "scenario error: rows before any columns");
            co_return Outcome::Failed;
        }
        // Built once before the loop, since the filled cells all have the same content.
        const std::optional<std::string> filled =
            rows->cell_bytes ? std::optional(filled_cell(*rows->cell_bytes, rows->fill))
                             : std::nullopt;
        std::vector<Cell> cells(progress.column_count);
        for (std::int64_t i = 1; i <= rows->count; ++i) {
            for (std::size_t c = 0; c < cells.size(); ++c) {
                // Without a fill size, cells name their place, counted from one: row 2, column 1
                // holds "r2c1".
                cells[c] = filled ? *filled : "r" + std::to_string(i) + "c" + std::to_string(c + 1);
            }
            pg::MessageWriter(out_).data_row(cells);
            ++progress.rows_sent;
            const Outcome outcome = co_await stream_pause();
            if (outcome != Outcome::Completed) {
                co_return outcome;
            }
        }
    } else if (const auto* notice = std::get_if<step::Notice>(&step)) {
        writer.notice({notice->severity, notice->code, notice->text, notice->detail});
    } else if (const auto* error = std::get_if<step::Error>(&step)) {
        // The severity comes from the scenario, but the outcome is Failed whatever it says, so the
        // session itself goes on.
        writer.error({error->severity, error->code, error->text, error->detail});
        co_return Outcome::Failed;
    } else if (const auto* line = std::get_if<step::Stderr>(&step)) {
        raw_stderr_line(line->text);
    } else if (const auto* sleep = std::get_if<step::Sleep>(&step)) {
        co_return co_await wait(std::chrono::milliseconds(sleep->ms));
    } else if (std::holds_alternative<step::Hang>(step)) {
        // Without a duration this ends only through a cancel or the client leaving.
        co_return co_await wait(std::nullopt);
    } else if (const auto* complete = std::get_if<step::Complete>(&step)) {
        writer.command_complete(complete->tag);
        progress.finished = true;
    } else if (std::holds_alternative<step::Close>(step)) {
        // Written first, so that what the earlier steps queued goes out before the connection
        // drops. Closed then makes run_query return without a ReadyForQuery.
        co_await flush();
        log_line("connection " + std::to_string(id_) + " closed mid-statement as scripted");
        close();
        co_return Outcome::Closed;
    } else if (const auto* exit = std::get_if<step::Exit>(&step)) {
        co_await flush();
        log_line("exiting mid-statement as scripted");
        // _Exit skips destructors and exit handlers, so the process stops abruptly, as in a crash;
        // this connection's queued output depends on the flush above.
        std::_Exit(exit->code);
    }
    co_return Outcome::Completed;
}

}  // namespace vorlane::double_engine
