#pragma once

#include "async/async_mutex.hpp"
#include "async/stop.hpp"
#include "base/result.hpp"
#include "core/ipc_error.hpp"
#include "engine/running_engine.hpp"
#include "query/connect_limits.hpp"
#include "query/query_event.hpp"
#include "query/query_session.hpp"
#include "query/result_types.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vorlane::query {

// Statement runs of the interface and one-shot queries, as the engine handle offers them. Owns the
// interface session (one run at a time, its connection kept between runs), the active runs that
// `abandon` reaches by id, and nothing of the engine but what `running_engine` reports.
class StatementRunner {
  public:
    explicit StatementRunner(engine::RunningEngineLookup running_engine, ConnectLimits limits = {});
    ~StatementRunner();
    StatementRunner(const StatementRunner&) = delete;
    StatementRunner& operator=(const StatementRunner&) = delete;

    // Splits `sql` into statements and runs them in order on the kept interface connection
    // (opened when missing or closed), handing every event to `sink` before returning. Stops at
    // the first failure or at abandonment. Fails only when it refuses to start: EngineNotRunning
    // when no engine runs, Busy when another run holds the interface session; nothing is sent or
    // registered then. The sink is released before the summary is returned. Before reading more
    // of a result, the run awaits `pace` (when set), racing it against abandonment.
    boost::asio::awaitable<Result<RunSummary, core::IpcError>> run(std::string run_id,
                                                                   std::string sql,
                                                                   QueryEventSink sink,
                                                                   ReadPace pace = {});

    // Tells the run registered under `run_id` to stop at its current (or next) statement wait.
    // True when such a run is registered, else false. Answers at once, from any thread.
    bool abandon(std::string_view run_id);

    // One statement on a connection of its own, its whole result gathered in memory; independent
    // of any run. Fails with EngineNotRunning, or Query carrying the connect failure's or the
    // statement's message.
    boost::asio::awaitable<Result<QueryResult, core::IpcError>> query_once(std::string sql);

    // The engine stop's part: when no run holds the interface session, closes and drops its kept
    // connection and returns true; a running run is left alone (false). Never waits.
    bool close_idle_session();

  private:
    class Registration;

    engine::RunningEngineLookup running_engine_;
    ConnectLimits limits_;
    // Held by the one interface run; taken only without waiting.
    async::AsyncMutex session_mutex_;
    // The connection kept between runs; touched only while session_mutex_ is held.
    std::optional<QuerySession> session_;
    // Guards active_runs_ only, for a lookup, an insertion or a removal.
    std::mutex runs_mutex_;
    // Each run's stop source by run id, from the run's start to its end: abandon requests the stop.
    std::unordered_map<std::string, async::StopSource> active_runs_;
};

}  // namespace vorlane::query
