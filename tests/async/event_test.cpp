#include "async/event.hpp"
#include "probes.hpp"
#include "run_on.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace vorlane::async {
namespace {

namespace asio = boost::asio;
using testing::ends_at_once;
using testing::wait_until;

// Waits on `event` in a task of its own and counts the wake-up in `woken`.
void spawn_waiter(Runtime& runtime, const Event& event, std::atomic<int>& woken) {
    spawn_detached(
        runtime.executor(),
        [](asio::awaitable<void> wait, std::atomic<int>& woken) -> asio::awaitable<void> {
            co_await std::move(wait);
            ++woken;
        }(event.wait(), woken));
}

TEST(Event, StaysSetUntilResetAndWakesAgainAtTheNextSet) {
    Runtime runtime(testing::worker_threads, 1);
    Event event;
    EXPECT_FALSE(event.is_set());
    event.set();
    EXPECT_TRUE(event.is_set());
    EXPECT_TRUE(ends_at_once(runtime, event.wait()));

    event.reset();
    EXPECT_FALSE(event.is_set());
    EXPECT_FALSE(ends_at_once(runtime, event.wait()));
    EXPECT_EQ(event.waiting(), 0U) << "a timed-out wait leaves the queue";
    std::atomic<int> woken = 0;
    spawn_waiter(runtime, event, woken);
    wait_until([&] { return event.waiting() == 1; });
    event.set();
    wait_until([&] { return woken == 1; });
}

// A reset right after a set must not take the wake-up back from the waiters the set reached,
// wherever they are on their way back to running.
TEST(Event, WaitersWokenBySetCompleteDespiteAnImmediateReset) {
    Runtime runtime(testing::worker_threads, 1);
    for (int round = 0; round < 200; ++round) {
        Event event;
        std::atomic<int> woken = 0;
        for (int i = 0; i < 4; ++i) {
            spawn_waiter(runtime, event, woken);
        }
        wait_until([&] { return event.waiting() == 4; });
        event.set();
        event.reset();
        wait_until([&] { return woken == 4; });
        ASSERT_EQ(event.waiting(), 0U) << "round " << round;
    }
}

TEST(Event, DestroyingItAbortsWaiters) {
    Runtime runtime(testing::worker_threads, 1);
    auto event = std::make_unique<Event>();
    auto aborted = testing::ends_aborted(runtime, event->wait());
    wait_until([&] { return event->waiting() == 1; });
    event.reset();
    EXPECT_TRUE(aborted.get());
}

}  // namespace
}  // namespace vorlane::async
