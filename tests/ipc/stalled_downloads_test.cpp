// Downloads that stall hold nothing else back: with every download of the icon and library
// stores held by a peer that accepts and never answers, a statement's events and reply and other
// commands still arrive; the held downloads answer once the peer lets go.
#include <gtest/gtest.h>

#include "fake_shell.hpp"
#include "icons/icon_store.hpp"
#include "library/library_store.hpp"
#include "run_on.hpp"
#include "stalling_listener.hpp"
#include "temp_folder.hpp"

namespace vorlane::ipc {
namespace {

using testing::FakeShell;
using testing::PageLog;
using testing::RecordingChannels;
using testing::RecordingReply;

constexpr std::size_t kDocuments = 16;
constexpr std::size_t kProviders = 24;

// Calls `command` without waiting; the page log fills as the call goes.
std::shared_ptr<PageLog> start(FakeShell& shell, const std::string& command,
                               nlohmann::json payload) {
    auto log = std::make_shared<PageLog>();
    Invocation invocation{command, std::move(payload), std::make_shared<RecordingReply>(log),
                          std::make_shared<RecordingChannels>(log)};
    EXPECT_TRUE(shell.dispatcher->invoke(std::move(invocation))) << command;
    return log;
}

bool replied(PageLog& log) {
    std::lock_guard lock(log.mutex);
    for (const auto& message : log.messages)
        if (message.starts_with("resolve ") || message.starts_with("reject "))
            return true;
    return false;
}

std::string index_text() {
    return R"({"build_id":"cached","entries":[{"id":"aws/ec2/list","title":"T"}]})";
}

TEST(StalledDownloads, AStatementAndOtherCommandsAnswerWhileEveryDownloadIsHeld) {
    doubles::StallingListener stalling;
    vorlane::testing::TempFolder cache;
    FakeShell shell;
    // The real stores with their real limits, every address on the stalling peer.
    icons::IconStoreConfig icon_config;
    icon_config.folder = cache.path() / "provider-icons";
    icon_config.sources = {stalling.https_url() + "/providers.json", stalling.https_url()};
    shell.state->icons = icons::IconStore::create(icon_config, shell.runtime.executor());
    library::LibraryStoreConfig library_config;
    library_config.folder = cache.path() / "query-library";
    library_config.base_url = stalling.https_url();
    shell.state->library = library::LibraryStore::create(library_config, shell.runtime.executor());
    // A fresh index: answered from the cache unless a refresh asks past it.
    std::filesystem::create_directories(library_config.folder);
    vorlane::testing::write_file(library_config.folder / "index.json", index_text());

    std::vector<std::shared_ptr<PageLog>> held;
    for (std::size_t i = 0; i < kDocuments; ++i)
        held.push_back(
            start(shell, "library_document", {{"id", "aws/ec2/list_" + std::to_string(i)}}));
    nlohmann::json providers = nlohmann::json::array();
    for (std::size_t i = 0; i < kProviders; ++i)
        providers.push_back("provider_" + std::to_string(i));
    held.push_back(start(shell, "provider_icons", {{"providers", providers}}));
    held.push_back(start(shell, "library_index", {{"refresh", true}}));
    // Every document, the catalogue (the icon lookups wait for it) and the index refresh are on
    // the network at once, and none of them will get an answer.
    vorlane::testing::wait_until([&] { return stalling.held() == kDocuments + 2; });

    shell.engine->events = {
        query::StatementStarted{0, 1, "SELECT 2"}, query::ColumnsEvent{0, {"?column?"}},
        query::RowsEvent{0, {{std::string("2")}}}, query::StatementFinished{0, 1, 1}};
    shell.engine->outcome = query::RunSummary{1, 1, false, false, 1};
    const auto statement = shell.call(
        "query_run", {{"runId", "r-2"}, {"sql", "SELECT 2"}, {"onEvent", "__CHANNEL__:4"}});
    ASSERT_EQ(statement.size(), 5U);
    EXPECT_EQ(statement[2], R"(channel 4 {"event":"rows","data":{"index":0,"rows":[["2"]]}})");
    EXPECT_EQ(
        statement.back(),
        R"(resolve {"statements":1,"completed":1,"failed":false,"abandoned":false,"elapsedMs":1})");
    EXPECT_TRUE(shell.reply("engine_status", {}).starts_with("resolve {\"state\":\"running\""));
    const auto cached = shell.reply("library_index", {});
    EXPECT_TRUE(cached.starts_with("resolve {\"entries\":[{\"id\":\"aws/ec2/list\"")) << cached;
    EXPECT_TRUE(cached.ends_with(R"("buildId":"cached","fromCache":false})")) << cached;

    // All of that while every download was still held.
    EXPECT_EQ(stalling.held(), kDocuments + 2);
    for (const auto& log : held)
        EXPECT_FALSE(replied(*log));

    stalling.release();
    for (std::size_t i = 0; i < kDocuments; ++i)
        EXPECT_EQ(held[i]->wait_for_reply().back(),
                  R"(reject {"kind":"internal","message":"The query library entry aws/ec2/list_)" +
                      std::to_string(i) + R"( could not be fetched."})");
    // No icon for any of them: the built-in catalogue knows none of these names.
    EXPECT_EQ(held[kDocuments]->wait_for_reply().back(), "resolve {}");
    const auto refreshed = held[kDocuments + 1]->wait_for_reply().back();
    EXPECT_TRUE(refreshed.ends_with(R"("buildId":"cached","fromCache":true})")) << refreshed;
}

}  // namespace
}  // namespace vorlane::ipc
