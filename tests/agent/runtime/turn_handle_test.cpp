// The turn's stop signal: a stop ends the waits registered before it and leaves one permit, which
// only the next wait to register takes.
#include "agent/runtime/turn_handle.hpp"

#include <gtest/gtest.h>

namespace vorlane::agent::runtime {
namespace {

TEST(TurnHandle, AStopEndsEarlierWaitsAndTheFirstLaterOneAlone) {
    TurnHandle handle;
    const auto calling = handle.register_wait();
    const auto also_calling = handle.register_wait();
    EXPECT_FALSE(calling.stop_requested());

    handle.signal();
    EXPECT_TRUE(calling.stop_requested());
    EXPECT_TRUE(also_calling.stop_requested());
    // The next group: its first call takes the permit, the others run on.
    const auto first = handle.register_wait();
    const auto second = handle.register_wait();
    EXPECT_TRUE(first.stop_requested());
    EXPECT_FALSE(second.stop_requested());

    // Another stop ends those too.
    handle.signal();
    EXPECT_TRUE(second.stop_requested());
}

TEST(TurnHandle, ASecondStopStoresNoFurtherPermit) {
    TurnHandle handle;
    handle.signal();
    handle.signal();
    EXPECT_TRUE(handle.register_wait().stop_requested());
    EXPECT_FALSE(handle.register_wait().stop_requested());
}

}  // namespace
}  // namespace vorlane::agent::runtime
