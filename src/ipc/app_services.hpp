#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "agent/agent_service.hpp"
#include "base/result.hpp"
#include "core/activity.hpp"
#include "core/app_log.hpp"
#include "core/history.hpp"
#include "core/ipc_error.hpp"
#include "core/settings.hpp"
#include "engine/engine_status.hpp"
#include "icons/icon_service.hpp"
#include "library/library_service.hpp"
#include "query/notice.hpp"
#include "query/query_event.hpp"
#include "query/result_types.hpp"

// What the commands need of the backend's services. The application builds one `AppServices`
// over the real engine handle, settings store and logs; tests build one over fakes. Operations
// that wait are coroutines on the shared runtime; the others answer at once.
namespace vorlane::ipc {

using IpcError = core::IpcError;
// The run events, summaries and one-off results are the statement layer's own types.
using query::Cell;
using query::ColumnsEvent;
using query::EngineLogEvent;
using query::NoticeEvent;
using query::QueryEvent;
using query::QueryResult;
using query::ReadPace;
using query::Row;
using query::RowsEvent;
using query::RunSummary;
using query::StatementFailed;
using query::StatementFinished;
using query::StatementStarted;

template <typename T>
using Task = boost::asio::awaitable<T>;

// The local engine, as the commands reach it.
class EngineAccess {
  public:
    virtual ~EngineAccess() = default;
    virtual engine::EngineStatus status() = 0;
    // Restarts the engine; the status it ended with.
    virtual Task<engine::EngineStatus> restart() = 0;
    // Runs `sql`; `sink` receives every event, in order, before the run ends, and `pace` is
    // awaited before more of a result is read. Fails with EngineNotRunning or Busy when the run
    // cannot start.
    virtual Task<Result<RunSummary, IpcError>> run(std::string run_id, std::string sql,
                                                   std::function<void(QueryEvent&&)> sink,
                                                   ReadPace pace) = 0;
    // Signals the run registered under `run_id`; false when there is none.
    virtual bool abandon(const std::string& run_id) = 0;
    // One statement on a connection of its own; fails with EngineNotRunning or Query.
    virtual Task<Result<QueryResult, IpcError>> query_once(std::string sql) = 0;
};

using core::EnginePaths;

struct SavedSettings {
    EnginePaths before;     // the engine paths the save replaced
    EnginePaths paths;      // the engine paths as stored
    core::Settings stored;  // the settings as stored
};

// The settings store, as the commands reach it.
class SettingsAccess {
  public:
    virtual ~SettingsAccess() = default;
    // A snapshot of the current settings.
    virtual core::Settings snapshot() = 0;
    // The load warning of this run, or nothing.
    virtual std::optional<std::string> warning() = 0;
    // Reads a `Settings` argument with the settings reader; fails with the reader's cause text.
    virtual Result<EnginePaths, std::string> read_engine_paths(const nlohmann::json& value) = 0;
    // Saves `paths` together with the current safety mode and chat backend (normalising the
    // texts), as one step against other saves; the settings before and as stored, or the save's
    // Settings error.
    virtual Result<SavedSettings, IpcError> save_engine_paths(const EnginePaths& paths) = 0;
};

class HistoryAccess {
  public:
    virtual ~HistoryAccess() = default;
    // Appends one entry; a failure loses the entry silently.
    virtual void append(const core::HistoryEntry& entry) = 0;
};

// The application state every command but three reads first.
struct AppServices {
    std::shared_ptr<EngineAccess> engine;
    std::shared_ptr<SettingsAccess> settings;
    std::shared_ptr<icons::IconService> icons;
    std::shared_ptr<library::LibraryService> library;
    std::shared_ptr<agent::AgentService> agent;
    std::shared_ptr<core::ActivityService> activity;
    std::shared_ptr<HistoryAccess> history;
    std::shared_ptr<core::AppLog> log;
    bool keychain_available = false;
};

}  // namespace vorlane::ipc
