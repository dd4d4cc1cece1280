#include "app/engine_access.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <optional>

#include "engine/engine_status.hpp"

namespace vorlane::app {
namespace {

namespace asio = boost::asio;

// The value of `task` behind an optional, which co_spawn's completion can default-construct.
template <typename T>
asio::awaitable<std::optional<T>> optional_of(asio::awaitable<T> task) {
    co_return co_await std::move(task);
}

// Runs `task` on the runtime and waits for its value on this (non-runtime) thread. An exception
// that escapes the task is rethrown here.
template <typename T>
T wait_for(const asio::any_io_executor& executor, asio::awaitable<T> task) {
    return *asio::co_spawn(executor, optional_of(std::move(task)), asio::use_future).get();
}

class HandleAccess final : public ipc::EngineAccess {
  public:
    HandleAccess(std::shared_ptr<connection::EngineHandle> engine, asio::any_io_executor executor)
        : engine_(std::move(engine)), executor_(std::move(executor)) {}

    std::string status_json() override { return engine::write_engine_status(engine_->status()); }

    std::string restart_json() override {
        return engine::write_engine_status(wait_for(executor_, engine_->restart()));
    }

    Result<ipc::RunSummary, ipc::IpcError> run(
        const std::string& run_id, const std::string& sql,
        std::function<void(const ipc::QueryEvent&)> sink) override {
        return wait_for(executor_,
                        engine_->run(run_id, sql,
                                     [sink = std::move(sink)](query::QueryEvent&& e) { sink(e); }));
    }

    bool abandon(const std::string& run_id) override { return engine_->abandon(run_id); }

    Result<ipc::QueryResult, ipc::IpcError> query_once(const std::string& sql) override {
        return wait_for(executor_, engine_->query_once(sql));
    }

  private:
    std::shared_ptr<connection::EngineHandle> engine_;
    asio::any_io_executor executor_;
};

}  // namespace

std::shared_ptr<ipc::EngineAccess> engine_access(std::shared_ptr<connection::EngineHandle> engine,
                                                 asio::any_io_executor executor) {
    return std::make_shared<HandleAccess>(std::move(engine), std::move(executor));
}

void stop_engine_and_wait(connection::EngineHandle& engine, const asio::any_io_executor& executor) {
    asio::co_spawn(executor, engine.stop(), asio::use_future).get();
}

}  // namespace vorlane::app
