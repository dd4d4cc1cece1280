// The page's JSON of the subsystems' values.
#include <gtest/gtest.h>

#include "core/json_write.hpp"
#include "ipc/wire/activity_json.hpp"
#include "ipc/wire/engine_json.hpp"

namespace vorlane::ipc::wire {
namespace {

using core::to_compact_json;

TEST(ActivityJson, BothListsInOrderWithRecordsInTheirKeyOrder) {
    core::ActivityList list;
    list.operator_entries.push_back(
        core::HistoryEntry{1, "s", "ok", std::nullopt, 2, std::nullopt});
    list.agent_entries.push_back(core::AuditEntry{"t1", "run_select_query", "safe", "allow",
                                                  "select", "select 1", 12, std::nullopt});
    EXPECT_EQ(
        to_compact_json(activity_list_json(list)),
        R"({"operator":[{"timestampMs":1,"sql":"s","outcome":"ok","rows":null,)"
        R"("elapsedMs":2,"error":null}],"agent":[{"timestamp":"t1","tool":"run_select_query",)"
        R"("mode":"safe","decision":"allow","queryClass":"select","sql":"select 1",)"
        R"("durationMs":12,"error":null}]})");
}

TEST(EngineStatusJson, InitialAndFilled) {
    EXPECT_EQ(core::to_compact_json(engine_status_json({})),
              R"({"state":"stopped","location":null,"locationSource":null,"version":null,)"
              R"("endpoint":null,"dataFolder":null,"dataFolderSource":null,"dataFolderNote":null,)"
              R"("error":null,"logTail":[]})");
    engine::EngineStatus failed;
    failed.state = engine::EngineState::Failed;
    failed.location = "/x/vorlane";
    failed.error = "boom\n";
    failed.log_tail = {"a", "b"};
    EXPECT_EQ(core::to_compact_json(engine_status_json(failed)),
              R"({"state":"failed","location":"/x/vorlane","locationSource":null,"version":null,)"
              R"("endpoint":null,"dataFolder":null,"dataFolderSource":null,"dataFolderNote":null,)"
              R"("error":"boom\n","logTail":["a","b"]})");
}

}  // namespace
}  // namespace vorlane::ipc::wire
