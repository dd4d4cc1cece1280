#include "query/statement_runner.hpp"

#include "async/race.hpp"
#include "core/elapsed.hpp"
#include "query/statement_execution.hpp"
#include "query/statement_splitter.hpp"

#include <exception>

// GCC 12 reports Asio's coroutine-frame allocator as mismatched new/delete in the larger coroutines
// below; the pair is Asio's own operator new and delete, so the warning is a false positive.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace vorlane::query {

namespace asio = boost::asio;

// A run's entry in the active runs: a stop source that abandon() reaches by the run's id. The
// entry is removed (whatever source it then holds) when the run ends, however it ends.
class StatementRunner::Registration {
  public:
    Registration(StatementRunner& runner, std::string run_id)
        : runner_(runner), run_id_(std::move(run_id)) {
        std::lock_guard lock(runner_.runs_mutex_);
        runner_.active_runs_.insert_or_assign(run_id_, stop_);
    }
    ~Registration() {
        std::lock_guard lock(runner_.runs_mutex_);
        runner_.active_runs_.erase(run_id_);
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    // What abandoning the run requests.
    async::StopToken abandoned() const { return stop_.token(); }

  private:
    StatementRunner& runner_;
    std::string run_id_;
    async::StopSource stop_;
};

namespace {

// Turns a statement's result events into the run's events for statement `index`.
ResultSink forward_results(std::uint64_t index, const QueryEventSink& sink) {
    return [index, &sink](ResultEvent&& event) {
        if (auto* columns = std::get_if<ResultColumns>(&event))
            sink(ColumnsEvent{index, std::move(columns->names)});
        else if (auto* rows = std::get_if<ResultRows>(&event))
            sink(RowsEvent{index, std::move(rows->rows)});
        else
            sink(NoticeEvent{index, std::move(std::get<ResultNotice>(event).notice)});
    };
}

// Waits for the run's stop while the statement runs, whichever ends first (started in random
// order). Returns the statement's outcome, or nothing when the run was abandoned.
asio::awaitable<std::optional<Result<std::uint64_t, StatementError>>> execute_unless_abandoned(
    const async::StopToken& abandoned, QuerySession& session, std::string sql,
    const ResultSink& forward, const ReadPace& pace) {
    try {
        auto stopped = abandoned.stopped();
        auto statement = run_simple_query(session, std::move(sql), forward, pace);
        auto first = co_await async::first_of(std::move(stopped), std::move(statement));
        if (first.index() == 0)
            co_return std::nullopt;
        co_return std::move(std::get<1>(first));
    } catch (const std::exception&) {
        // Only a cancellation of the run itself gets here; treat it as abandonment, so the
        // half-read connection is dropped.
        co_return std::nullopt;
    }
}

}  // namespace

StatementRunner::StatementRunner(engine::RunningEngineLookup running_engine, ConnectLimits limits)
    : running_engine_(std::move(running_engine)), limits_(limits) {}

StatementRunner::~StatementRunner() = default;

asio::awaitable<Result<RunSummary, core::IpcError>> StatementRunner::run(std::string run_id,
                                                                         std::string sql,
                                                                         QueryEventSink sink,
                                                                         ReadPace pace) {
    const std::optional<engine::RunningEngine> engine = running_engine_();
    if (!engine)
        co_return fail(core::IpcError::engine_not_running());
    std::optional<async::LockGuard> held = session_mutex_.try_lock();
    if (!held)
        co_return fail(core::IpcError::busy());
    std::optional<Registration> registration(std::in_place, *this, std::move(run_id));
    const async::StopToken abandoned = registration->abandoned();

    const std::vector<std::string> statements = split_statements(sql);
    const std::uint64_t total = statements.size();
    const auto run_start = std::chrono::steady_clock::now();
    RunSummary summary{.statements = total};

    for (std::uint64_t index = 0; index < total; ++index) {
        const std::string& statement = statements[index];
        sink(StatementStarted{index, total, statement});
        const auto statement_start = std::chrono::steady_clock::now();
        const std::uint64_t mark = engine->output ? engine->output->next_seq() : 0;

        if (session_ && session_->is_closed())
            session_.reset();
        if (!session_) {
            auto opened = co_await open_query_session(engine->port, limits_);
            if (!opened) {
                sink(StatementFailed{index, std::move(opened).error(),
                                     core::elapsed_ms_since(statement_start)});
                summary.failed = true;
                break;
            }
            session_.emplace(std::move(opened).value());
        }

        const ResultSink forward = forward_results(index, sink);
        auto outcome =
            co_await execute_unless_abandoned(abandoned, *session_, statement, forward, pace);

        if (engine->output) {
            std::vector<std::string> lines = engine->output->lines_since(mark);
            if (!lines.empty())
                sink(EngineLogEvent{index, std::move(lines)});
        }
        if (!outcome) {
            session_.reset();
            summary.abandoned = true;
            break;
        }
        if (*outcome) {
            sink(StatementFinished{index, **outcome, core::elapsed_ms_since(statement_start)});
            ++summary.completed;
            continue;
        }
        StatementError error = std::move(*outcome).error();
        if (error.connection_lost)
            session_.reset();
        sink(StatementFailed{index, std::move(error), core::elapsed_ms_since(statement_start)});
        summary.failed = true;
        break;
    }

    summary.elapsed_ms = core::elapsed_ms_since(run_start);
    registration.reset();
    held.reset();
    sink = nullptr;
    pace = nullptr;
    co_return summary;
}

bool StatementRunner::abandon(std::string_view run_id) {
    std::optional<async::StopSource> stop;
    {
        std::lock_guard lock(runs_mutex_);
        const auto found = active_runs_.find(std::string(run_id));
        if (found == active_runs_.end())
            return false;
        stop = found->second;
    }
    // Requested outside the lock: the run may reach its end at once, where it takes the lock to
    // remove its registration.
    stop->request_stop();
    return true;
}

asio::awaitable<Result<QueryResult, core::IpcError>> StatementRunner::query_once(std::string sql) {
    const std::optional<engine::RunningEngine> engine = running_engine_();
    if (!engine)
        co_return fail(core::IpcError::engine_not_running());
    auto session = co_await open_query_session(engine->port, limits_);
    if (!session)
        co_return fail(core::IpcError::query(std::move(session.error().message)));
    auto result = co_await collect_query(*session, std::move(sql));
    if (!result)
        co_return fail(core::IpcError::query(std::move(result.error().message)));
    co_return std::move(result).value();
}

bool StatementRunner::close_idle_session() {
    std::optional<async::LockGuard> held = session_mutex_.try_lock();
    if (!held)
        return false;
    session_.reset();
    return true;
}

}  // namespace vorlane::query
