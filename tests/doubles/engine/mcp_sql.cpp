/*
 * Runs or checks one SQL statement, trying three sources in a fixed order: a scenario hook, then a
 * built-in answer, then SQLite. run and validate both follow that order, so a statement is checked
 * against the source that would answer it. Hooks and built-ins are matched on the significant
 * text, while SQLite gets the statement as it was given. One mutex covers the registry and the
 * database; hooks run without it.
 */
#include "mcp_sql.hpp"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "builtin_statements.hpp"
#include "log.hpp"
#include "statement_text.hpp"

namespace vorlane::double_engine {

SqlOutcome SqlRunner::run(const std::string& sql) {
    const std::string significant = significant_text(sql);
    if (const StatementHook* hook = find_hook(scenario_, significant)) {
        return run_hook(*hook);
    }
    {
        // The inner block releases the mutex before run_sqlite, which locks it again; std::mutex
        // is not recursive, so holding it across that call would block the thread on itself.
        std::lock_guard lock(mutex_);
        if (auto answer = answer_builtin(significant, registry_, version_)) {
            if (const auto* error = std::get_if<StatementError>(&*answer)) {
                return SqlOutcome{{}, {}, {}, error->message};
            }
            auto& result = std::get<ResultSet>(*answer);
            SqlOutcome outcome{result.columns, result.rows, result.tag, std::nullopt};
            // A built-in answer without a tag of its own is reported like a query: three rows give
            // "SELECT 3".
            if (outcome.tag.empty()) {
                outcome.tag = "SELECT " + std::to_string(outcome.rows.size());
            }
            return outcome;
        }
    }
    return run_sqlite(sql);
}

std::optional<std::string> SqlRunner::validate(const std::string& sql) {
    const std::string significant = significant_text(sql);
    if (find_hook(scenario_, significant)) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    if (auto answer = answer_builtin(significant, registry_, version_)) {
        if (const auto* error = std::get_if<StatementError>(&*answer)) {
            return error->message;
        }
        return std::nullopt;
    }
    // Preparing finds errors such as bad syntax or unknown tables, but no step is taken, so an
    // error that arises only while stepping is not reported here.
    auto prepared = database_.prepare(sql);
    if (const auto* error = std::get_if<StatementError>(&prepared)) {
        return error->message;
    }
    return std::nullopt;
}

// Holds the mutex from preparing to the last row, so statements of other calls wait until this one
// is finished.
SqlOutcome SqlRunner::run_sqlite(const std::string& sql) {
    std::lock_guard lock(mutex_);
    auto prepared = database_.prepare(sql);
    if (auto* error = std::get_if<StatementError>(&prepared)) {
        return SqlOutcome{{}, {}, {}, error->message};
    }
    auto& statement = *std::get<std::unique_ptr<DemoStatement>>(prepared);
    SqlOutcome outcome;
    outcome.columns = statement.column_names();
    for (;;) {
        const auto step = statement.step();
        if (step == DemoStatement::Step::Failed) {
            // Rows read before the failure stay in the outcome beside the error; rows_result looks
            // at the error first and leaves them out.
            outcome.error = statement.error().message;
            return outcome;
        }
        if (step == DemoStatement::Step::Done) {
            break;
        }
        outcome.rows.push_back(statement.row());
    }
    outcome.tag = statement.completion_tag(outcome.rows.size());
    return outcome;
}

// Plays the steps in order. Error and Complete end the hook at once, so later steps are not
// reached, and Exit and Close end the whole process through _exit, without running destructors.
SqlOutcome SqlRunner::run_hook(const StatementHook& hook) {
    SqlOutcome outcome;
    for (const Step& step : hook.steps) {
        if (const auto* columns = std::get_if<step::Columns>(&step)) {
            outcome.columns = columns->names;
        } else if (const auto* row = std::get_if<step::Row>(&step)) {
            outcome.rows.push_back(row->cells);
        } else if (const auto* rows = std::get_if<step::Rows>(&step)) {
            // Cells are made up from the columns known so far, so a Columns step has to come
            // before Rows. With two columns and a count of 2 the rows are r1c1, r1c2 and r2c1,
            // r2c2.
            for (std::int64_t i = 1; i <= rows->count; ++i) {
                std::vector<Cell> cells;
                for (std::size_t c = 1; c <= outcome.columns.size(); ++c) {
                    cells.emplace_back("r" + std::to_string(i) + "c" + std::to_string(c));
                }
                outcome.rows.push_back(std::move(cells));
            }
        } else if (const auto* line = std::get_if<step::Stderr>(&step)) {
            raw_stderr_line(line->text);
        } else if (const auto* sleep = std::get_if<step::Sleep>(&step)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(sleep->ms));
        } else if (std::holds_alternative<step::Hang>(step)) {
            // Blocks this call's thread for good. No lock is held here, so other calls go on.
            for (;;) {
                std::this_thread::sleep_for(std::chrono::hours(1));
            }
        } else if (const auto* error = std::get_if<step::Error>(&step)) {
            outcome.error = error->text;
            return outcome;
        } else if (const auto* complete = std::get_if<step::Complete>(&step)) {
            outcome.tag = complete->tag;
            return outcome;
        } else if (const auto* exit = std::get_if<step::Exit>(&step)) {
            ::_exit(exit->code);
        } else if (std::holds_alternative<step::Close>(step)) {
            ::_exit(1);
        }
    }
    // Reached when the steps run out without Error or Complete. Columns with three rows give
    // "SELECT 3", and a hook that set no columns gives "OK".
    outcome.tag = outcome.columns.empty() ? "OK" : "SELECT " + std::to_string(outcome.rows.size());
    return outcome;
}

}  // namespace vorlane::double_engine
