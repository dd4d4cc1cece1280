#include "async/event.hpp"
#include "async/race.hpp"
#include "run_on.hpp"

#include <gtest/gtest.h>

#include <boost/system/system_error.hpp>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace vorlane::async {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::run_on;
using testing::wait_until;

// Waits on `event` in a task of its own and counts the wake-up in `woken`.
void spawn_waiter(Runtime& runtime, const Event& event, std::atomic<int>& woken) {
    spawn_detached(runtime.executor(),
                   [](const Event& event, std::atomic<int>& woken) -> asio::awaitable<void> {
                       co_await event.wait();
                       ++woken;
                   }(event, woken));
}

// True when a wait on `event` ends before a short limit.
bool wakes_at_once(Runtime& runtime, const Event& event) {
    return run_on(runtime, [](const Event& event) -> asio::awaitable<bool> {
        auto waited = event.wait();
        auto result = co_await with_timeout(std::move(waited), 20ms);
        co_return result.has_value();
    }(event));
}

TEST(Event, SetWakesEveryWaiterAndStaysSetUntilReset) {
    Runtime runtime(testing::worker_threads, 1);
    Event event;
    std::atomic<int> woken = 0;
    for (int i = 0; i < 8; ++i) {
        spawn_waiter(runtime, event, woken);
    }
    wait_until([&] { return event.waiting() == 8; });
    event.set();
    wait_until([&] { return woken == 8; });
    EXPECT_TRUE(event.is_set());
    EXPECT_TRUE(wakes_at_once(runtime, event));
    EXPECT_TRUE(wakes_at_once(runtime, event)) << "waiting does not use the event up";

    event.reset();
    EXPECT_FALSE(event.is_set());
    EXPECT_FALSE(wakes_at_once(runtime, event));
    EXPECT_EQ(event.waiting(), 0U) << "a timed-out wait leaves the queue";
    spawn_waiter(runtime, event, woken);
    wait_until([&] { return event.waiting() == 1; });
    event.set();
    wait_until([&] { return woken == 9; });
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
        EXPECT_EQ(event.waiting(), 0U) << "round " << round;
    }
}

// Time-outs racing a set from another thread: each wait ends exactly once, as woken or as timed
// out, and none stays queued. Once set, every wait completes, the timed-out ones' next try too.
TEST(Event, TimeOutsRacingASetLeaveNoWaiterBehind) {
    Runtime runtime(testing::worker_threads, 1);
    for (int round = 0; round < 300; ++round) {
        Event event;
        std::atomic<int> woken = 0, timed_out = 0;
        for (int i = 0; i < 3; ++i) {
            spawn_detached(runtime.executor(),
                           [](const Event& event, int delay, std::atomic<int>& woken,
                              std::atomic<int>& timed_out) -> asio::awaitable<void> {
                               auto waited = event.wait();
                               auto r = co_await with_timeout(std::move(waited),
                                                              std::chrono::microseconds(delay));
                               ++(r.has_value() ? woken : timed_out);
                           }(event, (round + i) % 8 * 40, woken, timed_out));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(round % 6 * 50));
        event.set();
        wait_until([&] { return woken + timed_out == 3; });
        EXPECT_EQ(event.waiting(), 0U) << "round " << round;
        EXPECT_TRUE(wakes_at_once(runtime, event)) << "round " << round;
    }
}

TEST(Event, DestroyingItAbortsWaiters) {
    Runtime runtime(testing::worker_threads, 1);
    auto event = std::make_unique<Event>();
    auto waiter = std::async(std::launch::async, [&] {
        return run_on(runtime, [](const Event& event) -> asio::awaitable<bool> {
            try {
                co_await event.wait();
            } catch (const boost::system::system_error& e) {
                co_return e.code() == asio::error::operation_aborted;
            }
            co_return false;
        }(*event));
    });
    wait_until([&] { return event->waiting() == 1; });
    event.reset();
    EXPECT_TRUE(waiter.get());
}

}  // namespace
}  // namespace vorlane::async
