// Start-up pieces: the context thread, the start-up hook and the exit handler, the commands' views
// of the settings and history.
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/app_folders.hpp"
#include "app/context_thread.hpp"
#include "app/service_adapters.hpp"
#include "app/setup_app.hpp"
#include "async/runtime.hpp"
#include "core/activity.hpp"
#include "core/settings.hpp"
#include "icons/icon_service.hpp"
#include "library/library_service.hpp"
#include "run_on.hpp"
#include "temp_folder.hpp"

namespace vorlane::app {
namespace {

namespace fs = std::filesystem;

using vorlane::testing::TempFolder;

// Returns the lines without their line ends; a file that cannot be opened gives an empty list.
std::vector<std::string> read_lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Covers the three cases in one go: a relative config path and an empty cache path both give the
// default under HOME, while the absolute data path is used as it is.
TEST(StartUpFolders, RelativeXdgVariablesAreIgnoredForTheDefaultsUnderHome) {
    const std::map<std::string, const char*> values = {{"HOME", "/home/ana"},
                                                       {"XDG_CONFIG_HOME", "relative/config"},
                                                       {"XDG_DATA_HOME", "/absolute/data"},
                                                       {"XDG_CACHE_HOME", ""}};
    // The original values, with nullopt for a variable that was not set, so that restoring can
    // tell unset from empty. The text is copied because the pointer from getenv may not survive
    // the setenv that follows.
    std::map<std::string, std::optional<std::string>> saved;
    for (const auto& [name, value] : values) {
        const char* before = ::getenv(name.c_str());
        saved[name] = before ? std::optional<std::string>(before) : std::nullopt;
        ::setenv(name.c_str(), value, 1);
    }
    // The results are collected first and checked only after the environment is restored: a
    // failing ASSERT leaves the test at once and would otherwise leave the false HOME to later
    // tests.
    auto config = config_folder("io.example.app");
    auto data = data_folder("io.example.app");
    auto cache = cache_folder("io.example.app");
    for (const auto& [name, value] : saved) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(*config, "/home/ana/.config/io.example.app");
    ASSERT_TRUE(data) << data.error();
    EXPECT_EQ(*data, "/absolute/data/io.example.app");
    ASSERT_TRUE(cache) << cache.error();
    EXPECT_EQ(*cache, "/home/ana/.cache/io.example.app");
}

TEST(ContextThread, BuildsOnAThreadWithAnEightMebibyteStack) {
    std::size_t stack = 0;
    // The builder measures the stack of the thread it runs on and writes it to a local of this
    // test, which is read only after the call has returned.
    auto context = build_context_on_thread([&]() -> Result<shell::AppContext, std::string> {
        pthread_attr_t attributes;
        // Fills the attributes with those of the running thread; they hold resources and need the
        // destroy call below.
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        return shell::generate_context();
    });
    ASSERT_TRUE(context);
    // Compared with at least, not equal, since the system may give a thread more than it was asked
    // for.
    EXPECT_GE(stack, kContextStackBytes);
}

// A builder can fail by returning an error or by throwing. Both must end as CreationFailed with
// the same text "bad", so an exception never escapes from the thread.
TEST(ContextThread, AFailureOnTheThreadIsReportedForExitCode101) {
    for (auto build : std::vector<std::function<Result<shell::AppContext, std::string>()>>{
             [] { return Result<shell::AppContext, std::string>(fail(std::string("bad"))); },
             []() -> Result<shell::AppContext, std::string> { throw std::runtime_error("bad"); }}) {
        auto context = build_context_on_thread(build);
        ASSERT_FALSE(context);
        EXPECT_EQ(context.error().kind, ContextFailure::Kind::CreationFailed);
        EXPECT_EQ(context_failure_line(context.error()),
                  "the generated application context failed during its creation: bad");
    }
    EXPECT_EQ(context_failure_line({ContextFailure::Kind::ThreadNotCreated, "x (os error 11)"}),
              "unable to create thread with 8MiB stack: x (os error 11)");
}

// Fixture for whole runs of setup_app: real stores and a real runtime, but with folders inside a
// temporary one and no engine or Secret Service within reach. Tests whose setup succeeds call
// handle_exit themselves; TearDown then stops the runtime and restores PATH and the bus address.
class StartUp : public ::testing::Test {
  protected:
    void SetUp() override {
        // No engine can be found: the launch ends in a failed status without starting anything.
        ::unsetenv("VORLANE_BIN");
        ::setenv("PATH", (folder.path() / "empty-path").c_str(), 1);
        // No Secret Service answers, whatever the desktop the tests run in: keys live in memory.
        ::setenv("DBUS_SESSION_BUS_ADDRESS",
                 ("unix:path=" + (folder.path() / "no-bus").string()).c_str(), 1);
        // Becomes the last part of each folder path, so data() and the paths spelled out in the
        // tests must use the same identifier.
        inputs.identifier = "io.vorlane.workbench";
        inputs.executor = runtime.executor();
        inputs.blocking = runtime.blocking_executor();
        // Statuses can arrive from the runtime's threads while a test reads the list, so both
        // sides take the mutex.
        inputs.publish_status = [this](const engine::EngineStatus& status) {
            std::lock_guard lock(mutex);
            published.push_back(status);
        };
        // The folder callbacks look at failing_folder when they are called, so a test can set it
        // after SetUp and still make one of them fail.
        inputs.config_folder = [this](const std::string& id) { return folder_for("config", id); };
        inputs.data_folder = [this](const std::string& id) { return folder_for("data", id); };
        inputs.cache_folder = [this](const std::string& id) { return folder_for("cache", id); };
    }
    void TearDown() override {
        // The watcher publishes into this fixture: no task may outlive it.
        runtime.shutdown();
        ::setenv("PATH", saved_path.c_str(), 1);
        // A variable that was unset before must be unset again, not left as an empty address.
        if (saved_bus)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_bus->c_str(), 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // Gives, for example, <temporary folder>/data/io.vorlane.workbench. It only builds the path
    // and creates nothing, so a folder found on disk later was made by the code under test or by
    // the test itself.
    Result<fs::path, FolderError> folder_for(const std::string& kind, const std::string& id) {
        if (kind == failing_folder)
            return fail(FolderError("Could not resolve the " + kind + " folder."));
        return folder.path() / kind / id;
    }
    fs::path data() const { return folder.path() / "data" / "io.vorlane.workbench"; }

    TempFolder folder;
    // Read while the fixture is being constructed, before SetUp replaces the variable.
    std::string saved_path = ::getenv("PATH") ? ::getenv("PATH") : "";
    std::optional<std::string> saved_bus =
        ::getenv("DBUS_SESSION_BUS_ADDRESS")
            ? std::optional<std::string>(::getenv("DBUS_SESSION_BUS_ADDRESS"))
            : std::nullopt;
    // Members are destroyed in reverse order, so the mutex and the published list would go before
    // this runtime. The shutdown in TearDown is what keeps a late task from touching them.
    async::Runtime runtime{2, 2};
    SetupInputs inputs;
    // The kind of folder that must fail: "config", "data" or "cache". Empty lets all three
    // resolve.
    std::string failing_folder;
    std::mutex mutex;
    std::vector<engine::EngineStatus> published;
};

TEST_F(StartUp, TheLogStartsWithAppStartedAndTheSystemRuntime) {
    auto state = setup_app(inputs);
    ASSERT_TRUE(state) << state.error();
    ASSERT_TRUE((*state)->commands->log->path());
    auto lines = read_lines(*(*state)->commands->log->path());
    // At least two, because other events may already have followed the two whose order is fixed.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(lines[0])["event"], "app_started");
    auto runtime_line = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(runtime_line["event"], "webview_runtime");
    EXPECT_EQ(runtime_line["source"], "system");
    EXPECT_FALSE(runtime_line.contains("folder"));
    // Ends what setup started while the runtime can still run tasks; TearDown shuts the runtime
    // down afterwards.
    handle_exit(*state, runtime.executor());
}

TEST_F(StartUp, CreatesNoFolderButTheLogsAndLoadsDefaultsSilently) {
    auto state = setup_app(inputs);
    ASSERT_TRUE(state) << state.error();
    EXPECT_FALSE(fs::exists(folder.path() / "config"));
    EXPECT_FALSE(fs::exists(folder.path() / "cache"));
    EXPECT_TRUE(fs::is_directory(data() / "logs"));
    EXPECT_FALSE(fs::exists(data() / "history.jsonl"));
    // Missing settings are the normal first start and give no warning, unlike the unreadable file
    // tested further down.
    EXPECT_EQ((*state)->settings->warning(), std::nullopt);
    EXPECT_EQ((*state)->commands->settings->warning(), std::nullopt);
    // The bus address set in SetUp points to a socket that does not exist, so the keychain cannot
    // be opened.
    EXPECT_FALSE((*state)->commands->keychain_available);
    handle_exit(*state, runtime.executor());
}

TEST_F(StartUp, TheCatalogueAndLibraryStoresServeTheCommandsFromTheCacheFolder) {
    // The files are written before setup_app runs, under the path that folder_for will give for
    // the cache.
    const auto cache = folder.path() / "cache" / "io.vorlane.workbench";
    fs::create_directories(cache / "query-library");
    std::ofstream(cache / "query-library" / "index.json")
        << R"({"build_id":"on-disk","entries":[{"id":"aws/ec2"}]})";
    // A fresh catalogue: nothing is downloaded.
    fs::create_directories(cache / "provider-icons");
    std::ofstream(cache / "provider-icons" / "providers.json")
        << R"([{"providers":[{"name":"A","icon":"/img/providers/a/a.png"}]}])";
    auto state = setup_app(inputs);
    ASSERT_TRUE(state) << state.error();
    // Compares pointers: the commands must share the state's own services, not hold second
    // instances with a separate cache.
    EXPECT_EQ((*state)->commands->icons, (*state)->icons);
    EXPECT_EQ((*state)->commands->library, (*state)->library);
    auto index = vorlane::testing::run_on(runtime, (*state)->commands->library->index(false));
    ASSERT_TRUE(index.has_value());
    // This build id exists only in the file written above, which proves that the index was read
    // from that folder.
    EXPECT_EQ(index->build_id, "on-disk");
    EXPECT_FALSE(index->from_cache);
    auto icons = vorlane::testing::run_on(
        runtime, (*state)->commands->icons->provider_icons({"vorlane_preview"}));
    // The catalogue on disk lists only provider A, so this display name cannot come from it.
    EXPECT_EQ(icons.at("vorlane_preview").display_name, "Vorlane");
    handle_exit(*state, runtime.executor());
}

TEST_F(StartUp, AnInvalidSettingsFileGivesTheDefaultsAndAWarning) {
    fs::create_directories(folder.path() / "config" / "io.vorlane.workbench");
    // Cut-off JSON: the file exists but cannot be parsed. Setup must still succeed.
    std::ofstream(folder.path() / "config" / "io.vorlane.workbench" / "settings.json") << "{oops";
    auto state = setup_app(inputs);
    ASSERT_TRUE(state) << state.error();
    const auto warning = (*state)->settings->warning();
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(core::settings_snapshot(*(*state)->settings), core::Settings{});
    // Logged too, not only shown to whoever opens the dialog.
    bool logged = false;
    // Searches the whole log, as the position of the warning among the start-up events is not
    // fixed.
    for (const auto& line : read_lines(*(*state)->commands->log->path())) {
        const auto record = nlohmann::json::parse(line);
        if (record["event"] == "settings_unreadable") {
            EXPECT_EQ(record["level"], "warn");
            EXPECT_EQ(record["warning"], *warning);
            logged = true;
        }
    }
    EXPECT_TRUE(logged);
    handle_exit(*state, runtime.executor());
}

// Fails one folder at a time; each error must name its kind and come back unchanged from
// setup_app.
TEST_F(StartUp, AFolderThatCannotBeResolvedEndsSetup) {
    for (const char* kind : {"config", "data", "cache"}) {
        failing_folder = kind;
        auto state = setup_app(inputs);
        ASSERT_FALSE(state) << kind;
        EXPECT_EQ(state.error(), std::string("Could not resolve the ") + kind + " folder.");
    }
    // Checked after all three rounds. In the last one the data folder does resolve and only the
    // cache fails, so a missing logs folder shows that nothing is created until every folder is
    // known.
    EXPECT_FALSE(fs::exists(data() / "logs"));
}

TEST_F(StartUp, TheStatusReachesThePageAndExitStopsTheEngine) {
    auto state = setup_app(inputs);
    ASSERT_TRUE(state) << state.error();
    // The launch fails (no engine); the watcher publishes the failed status. The bound is only
    // against a hang: a loaded machine may take a while to get there.
    for (int i = 0; i < 2400; ++i) {
        {
            // The lock is limited to this inner block: holding it through the sleep would keep the
            // publisher waiting. The bound is 2400 rounds of 25 ms, about a minute.
            std::lock_guard lock(mutex);
            if (!published.empty() && published.back().state == engine::EngineState::Failed)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    {
        std::lock_guard lock(mutex);
        // Needed before back(), which is undefined on an empty list if the loop ran out without a
        // status.
        ASSERT_FALSE(published.empty());
        EXPECT_EQ(published.back().state, engine::EngineState::Failed);
    }
    handle_exit(*state, runtime.executor());
    // Exit moves even a failed launch on to Stopped, and the status can be read as soon as
    // handle_exit returns.
    EXPECT_EQ((*state)->commands->engine->status().state, engine::EngineState::Stopped);
    handle_exit(nullptr, runtime.executor());  // no state: nothing to do
}

// A save replaces the engine paths as a whole but leaves the safety mode alone. The input has no
// approot, so "/old" is cleared and appears only in `before`. Its "full_access" is a valid mode
// and is accepted by the reader, yet the stored mode stays ReadOnly.
TEST(ServiceAdapters, SettingsSavesKeepTheSafetyModeAndReportTheReplacedPaths) {
    TempFolder folder;
    core::Settings initial;
    initial.safety_mode = core::SafetyMode::ReadOnly;
    initial.approot = "/old";
    auto store = std::make_shared<core::SettingsStore>(folder.path() / "settings.json",
                                                       std::nullopt, initial);
    auto settings = settings_access(store);
    // The path arrives with spaces and quotes around it, and the checks below expect plain /e.
    auto paths = settings->read_engine_paths(
        {{"enginePath", " \"/e\" "}, {"safetyMode", "full_access"}, {"inference", nullptr}});
    ASSERT_TRUE(paths) << paths.error();
    auto saved = settings->save_engine_paths(*paths);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->before.approot, "/old");
    EXPECT_EQ(saved->paths.engine_path, "/e");
    EXPECT_EQ(saved->paths.approot, std::nullopt);
    EXPECT_EQ(core::settings_snapshot(*store).safety_mode, core::SafetyMode::ReadOnly);
    EXPECT_EQ(saved->stored.safety_mode, core::SafetyMode::ReadOnly);

    // An unknown mode is refused while reading, before anything could be saved, although the mode
    // is not used by a save.
    auto bad = settings->read_engine_paths({{"safetyMode", "everything"}});
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("unknown variant `everything`"), std::string::npos);
}

TEST(ServiceAdapters, HistoryEntriesCarryTheirOutcome) {
    TempFolder folder;
    auto log = std::make_shared<core::HistoryLog>(folder.path() / "history.jsonl");
    // Written through the adapter and read back with the core parser, so both must agree on the
    // line's format, including the error text and the elapsed time of 4 ms.
    history_access(log)->append(
        {1700000000000, "select 1", "error", std::nullopt, 4, std::string("boom")});
    auto lines = read_lines(folder.path() / "history.jsonl");
    ASSERT_EQ(lines.size(), 1u);
    auto entry = core::parse_history_line(lines[0]);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->outcome, "error");
    EXPECT_EQ(entry->error, "boom");
    EXPECT_EQ(entry->elapsed_ms, 4u);
}

TEST(ServiceAdapters, AFreshProfileHasNoActivity) {
    TempFolder folder;
    // Neither path exists in the new folder: missing files must count as empty lists, not as an
    // error.
    auto activity =
        core::file_activity_service(folder.path() / "audit", folder.path() / "history.jsonl");
    const auto list = activity->list(std::nullopt);
    EXPECT_TRUE(list.operator_entries.empty());
    EXPECT_TRUE(list.agent_entries.empty());
}

}  // namespace
}  // namespace vorlane::app
