/*
 * Presents the shared engine handle to the commands through the interface they expect, and gives
 * the exit path a blocking way to stop the engine. The adapter keeps no state besides the handle,
 * so the commands act on the same engine as the rest of the application.
 */
#include "app/engine_access.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "engine/engine_status.hpp"

namespace vorlane::app {
namespace {

namespace asio = boost::asio;

class HandleAccess final : public ipc::EngineAccess {
  public:
    explicit HandleAccess(std::shared_ptr<connection::EngineHandle> engine)
        : engine_(std::move(engine)) {}

    engine::EngineStatus status() override { return engine_->status(); }

    ipc::Task<engine::EngineStatus> restart() override {
        auto status = co_await engine_->restart();
        co_return status;
    }

    // The arguments are taken by value so that the coroutine owns them even if it starts after the
    // caller's copies are gone.
    ipc::Task<Result<ipc::RunSummary, ipc::IpcError>> run(
        std::string run_id, std::string sql, std::function<void(ipc::QueryEvent&&)> sink,
        ipc::ReadPace pace) override {
        co_return co_await engine_->run(std::move(run_id), std::move(sql), std::move(sink),
                                        std::move(pace));
    }

    bool abandon(const std::string& run_id) override { return engine_->abandon(run_id); }

    ipc::Task<Result<ipc::QueryResult, ipc::IpcError>> query_once(std::string sql) override {
        co_return co_await engine_->query_once(std::move(sql));
    }

  private:
    std::shared_ptr<connection::EngineHandle> engine_;
};

}  // namespace

std::shared_ptr<ipc::EngineAccess> engine_access(std::shared_ptr<connection::EngineHandle> engine) {
    return std::make_shared<HandleAccess>(std::move(engine));
}

void stop_engine_and_wait(connection::EngineHandle& engine, const asio::any_io_executor& executor) {
    // The get() blocks until the stop has finished and rethrows what it threw. A call from the
    // executor's only thread would wait for itself forever.
    asio::co_spawn(executor, engine.stop(), asio::use_future).get();
}

}  // namespace vorlane::app
