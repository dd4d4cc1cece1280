// The engine's tool listing read page by page from the engine double's MCP-server mode.
#include <gtest/gtest.h>

#include "../../connection/double_fixture.hpp"
#include "agent/runtime/engine_session.hpp"
#include "platform/child_process.hpp"
#include "../support/background.hpp"

namespace vorlane::agent::testing {
namespace {

namespace rt = vorlane::agent::runtime;

class ToolPagingTest : public connection::DoubleEngineTest {
  protected:
    void SetUp() override {
        platform::ignore_sigpipe();
        DoubleEngineTest::SetUp();
    }

    // The tools of a new session whose engine lists `page_size` tools per answer (0: all).
    std::vector<rt::ToolSpec> listed(int page_size) {
        // Set before the process starts, so that the new process runs under this page size.
        scenario_is(nlohmann::json{{"mcp", {{"page_size", page_size}}}}.dump());
        auto process = run(runtime, engine->mcp_process(core::SafetyMode::Safe));
        // The ASSERT macros can't be used in a function that returns a value. The failure is
        // recorded here and an empty list returned, which the caller's comparison then rejects as
        // well.
        if (!process) {
            ADD_FAILURE() << core::error_text(process.error());
            return {};
        }
        auto opened = run(runtime, rt::open_engine_session(runtime.executor(), std::move(*process),
                                                           std::make_shared<rt::ApprovalState>()));
        if (!opened) {
            ADD_FAILURE() << core::error_text(opened.error());
            return {};
        }
        // Copied out first, because closing takes the session over.
        auto tools = (*opened)->tools;
        run(runtime, rt::close_engine_session(std::move(*opened)));
        return tools;
    }
};

TEST_F(ToolPagingTest, SmallPagesGiveTheSameToolsInTheSameOrderAsOneAnswer) {
    make();
    ASSERT_EQ(start().state, engine::EngineState::Running);
    const auto whole = listed(0);
    // With at least three tools, page sizes 1 and 2 are sure to need more than one page, so the
    // cursor is really followed.
    ASSERT_GE(whole.size(), 3u);
    // The last size equals the number of tools: a page filled exactly, with nothing left for
    // another.
    for (int page_size : {1, 2, static_cast<int>(whole.size())}) {
        SCOPED_TRACE(page_size);
        EXPECT_TRUE(listed(page_size) == whole);
    }
}

}  // namespace
}  // namespace vorlane::agent::testing
