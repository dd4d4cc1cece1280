// Which calls of one reply run together: consecutive calls of tools marked not destructive; every
// other call (marked destructive, not marked at all, or of a tool the session does not list) alone.
#include <gtest/gtest.h>

#include "agent/runtime/turn_loop.hpp"

namespace vorlane::agent::runtime {
namespace {

using Groups = std::vector<std::vector<std::size_t>>;

struct Case {
    std::vector<std::string> calls;
    Groups groups;
};

TEST(ToolGroups, OnlyCallsOfToolsMarkedNotDestructiveShareAGroup) {
    // read: marked not destructive; write: marked destructive; plain: not marked. Of two entries
    // of one name, the first counts.
    const std::vector<backends::ToolSpec> tools = {
        {"read", "", {}, false},         {"write", "", {}, true},  {"plain", "", {}, std::nullopt},
        {"first", "", {}, std::nullopt}, {"first", "", {}, false}, {"again", "", {}, false},
        {"again", "", {}, true},
    };
    const Case cases[] = {
        {{"read", "read", "write", "read"}, {{0, 1}, {2}, {3}}},
        {{"write", "write"}, {{0}, {1}}},
        {{"read", "plain", "read", "read"}, {{0}, {1}, {2, 3}}},
        {{"plain", "plain"}, {{0}, {1}}},
        {{"read", "unlisted", "read"}, {{0}, {1}, {2}}},
        {{"first", "first"}, {{0}, {1}}},
        {{"again", "again", "read"}, {{0, 1, 2}}},
        {{"read"}, {{0}}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.calls));
        std::vector<backends::ToolCall> calls;
        for (const auto& name : c.calls)
            calls.push_back({"id-" + std::to_string(calls.size()), name, nlohmann::json::object()});
        EXPECT_EQ(group_tool_calls(calls, tools), c.groups);
    }
}

}  // namespace
}  // namespace vorlane::agent::runtime
