// Stands in for the workbench in the no-orphan test: starts the engine (argv[1]) and, through
// mcp_launch, a program that starts a child of its own; writes "ready" to argv[2] once all run,
// then waits to be killed. argv[3] is a folder to work in.

#include "async/runtime.hpp"
#include "connection/local_engine.hpp"
#include "core/settings_store.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>

#include <sys/prctl.h>

#include <csignal>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
    using namespace vorlane;
    if (argc != 4)
        return 2;
    // Should the test itself die, this stand-in goes too.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const std::filesystem::path engine_path = argv[1], ready_file = argv[2], folder = argv[3];
    async::Runtime runtime(2, 1);
    core::Settings settings;
    settings.engine_path = engine_path.string();
    connection::LocalEngineConfig config;
    config.data_folders = {folder / "engine", std::nullopt, engine::DataFolderSource::HomeFolder};
    config.audit_folder = folder / "audit";
    config.settings = std::make_shared<core::SettingsStore>(std::nullopt, std::nullopt, settings);
    config.discovery = [] { return engine::DiscoveryEnvironment{}; };
    auto handle = connection::LocalEngine::create(runtime.executor(), std::move(config));
    if (!handle)
        return 3;
    auto& engine = *handle;
    auto strand = boost::asio::make_strand(runtime.executor());
    auto status = boost::asio::co_spawn(strand, engine->start(), boost::asio::use_future).get();
    if (status.state != engine::EngineState::Running)
        return 4;
    std::optional<platform::PipedChild> mcp;
    boost::asio::co_spawn(
        strand,
        [&]() -> boost::asio::awaitable<void> {
            // Like the delegated agent, which starts an engine of its own.
            auto launch =
                [&](platform::ChildCommand) -> Result<platform::ChildCommand, core::IpcError> {
                return platform::ChildCommand{
                    "/bin/sh", {"-c", "sleep 60 & echo $! > grandchild; wait"}, folder};
            };
            auto started = co_await engine->mcp_launch(core::SafetyMode::Safe, launch);
            if (started)
                mcp = std::move(*started);
        },
        boost::asio::use_future)
        .get();
    if (!mcp)
        return 5;
    // Bounded, so that a stand-in the test forgot ends by itself.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::error_code missing;
    while (std::filesystem::file_size(folder / "grandchild", missing) == 0 || missing) {
        if (std::chrono::steady_clock::now() > give_up)
            return 6;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ofstream(ready_file) << "ready\n";
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 7;
}
