#include "async/notify.hpp"
#include "async/race.hpp"
#include "probes.hpp"
#include "run_on.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace vorlane::async {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::run_on;
using testing::wait_until;

// Waits on `notify` in a task of its own and counts the wake-up in `woken`.
void spawn_waiter(Runtime& runtime, Notify& notify, std::atomic<int>& woken) {
    spawn_detached(runtime.executor(),
                   [](Notify& notify, std::atomic<int>& woken) -> asio::awaitable<void> {
                       co_await notify.notified();
                       ++woken;
                   }(notify, woken));
}

// True when a wait on `notify` ends before a short limit, i.e. a wake-up was stored.
bool wakes_at_once(Runtime& runtime, Notify& notify) {
    return testing::ends_at_once(runtime, notify.notified());
}

TEST(Notify, StoredWakeUpIsConsumedOnce) {
    Runtime runtime(testing::worker_threads, 1);
    Notify notify;
    notify.notify_one();
    notify.notify_one();  // several signals before a wait count as one
    EXPECT_TRUE(notify.has_stored_wakeup());
    EXPECT_TRUE(wakes_at_once(runtime, notify));
    EXPECT_FALSE(notify.has_stored_wakeup());
    EXPECT_FALSE(wakes_at_once(runtime, notify));
}

TEST(Notify, NotifyOneWakesTheOldestWaiterOnly) {
    Runtime runtime(testing::worker_threads, 1);
    Notify notify;
    std::atomic<int> woken = 0;
    for (int i = 0; i < 3; ++i) {
        spawn_waiter(runtime, notify, woken);
    }
    wait_until([&] { return notify.waiting() == 3; });
    notify.notify_one();
    wait_until([&] { return woken == 1; });
    EXPECT_EQ(notify.waiting(), 2U);
    EXPECT_FALSE(notify.has_stored_wakeup()) << "a wake-up given to a waiter is not also stored";
    notify.notify_waiters();
    wait_until([&] { return woken == 3; });
}

TEST(Notify, BroadcastsStoreOnlyWhenAsked) {
    struct Case {
        const char* name;
        void (Notify::*broadcast)();
        bool stores;
    };
    for (const auto& c : {Case{"notify_waiters", &Notify::notify_waiters, false},
                          Case{"notify_all_and_store", &Notify::notify_all_and_store, true}}) {
        SCOPED_TRACE(c.name);
        Runtime runtime(testing::worker_threads, 1);
        Notify notify;
        std::atomic<int> woken = 0;
        for (int i = 0; i < 4; ++i) {
            spawn_waiter(runtime, notify, woken);
        }
        wait_until([&] { return notify.waiting() == 4; });
        (notify.*c.broadcast)();
        wait_until([&] { return woken == 4; });
        EXPECT_EQ(wakes_at_once(runtime, notify), c.stores);

        // With nobody waiting.
        Notify idle;
        (idle.*c.broadcast)();
        EXPECT_EQ(idle.has_stored_wakeup(), c.stores);
    }
}

// A notify_one that reaches a waiter in the moment its wait is cancelled must not vanish: either
// the waiter took it, or it is stored for the next one.
TEST(Notify, WakeUpRacingACancelledWaitIsNeverLost) {
    Runtime runtime(testing::worker_threads, 1);
    for (int round = 0; round < 300; ++round) {
        Notify notify;
        std::atomic<int> result = -1;  // 0: woken, 1: timed out
        spawn_detached(
            runtime.executor(),
            [](Notify& notify, int round, std::atomic<int>& result) -> asio::awaitable<void> {
                auto r = co_await with_timeout(notify.notified(),
                                               std::chrono::microseconds(round % 8 * 40));
                result = r.has_value() ? 0 : 1;
            }(notify, round, result));
        std::this_thread::sleep_for(std::chrono::microseconds(round % 6 * 50));
        notify.notify_one();
        wait_until([&] { return result != -1; });
        if (result == 1) {
            // Timed out: the signal went to nobody, so it must be stored (given back, or stored
            // because the waiter had already left).
            wait_until([&] { return notify.has_stored_wakeup(); });
        } else {
            EXPECT_FALSE(notify.has_stored_wakeup()) << "round " << round;
        }
        EXPECT_EQ(notify.waiting(), 0U);
    }
}

TEST(Notify, DestroyingItAbortsWaiters) {
    Runtime runtime(testing::worker_threads, 1);
    auto notify = std::make_unique<Notify>();
    auto aborted = testing::ends_aborted(runtime, notify->notified());
    wait_until([&] { return notify->waiting() == 1; });
    notify.reset();
    EXPECT_TRUE(aborted.get());
}

}  // namespace
}  // namespace vorlane::async
