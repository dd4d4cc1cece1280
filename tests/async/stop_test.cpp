#include "async/stop.hpp"
#include "async/race.hpp"
#include "run_on.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace vorlane::async {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::run_on;
using testing::wait_until;

// Awaits `token` `times` times in a row in a task of its own, counting each completed wait.
void spawn_waiter(Runtime& runtime, StopToken token, int times, std::atomic<int>& woken) {
    spawn_detached(
        runtime.executor(),
        [](StopToken token, int times, std::atomic<int>& woken) -> asio::awaitable<void> {
            for (int i = 0; i < times; ++i) {
                co_await token.stopped();
                ++woken;
            }
        }(std::move(token), times, woken));
}

// True when awaiting `token` ends before a short limit.
bool stops_at_once(Runtime& runtime, const StopToken& token) {
    return run_on(runtime, [](StopToken token) -> asio::awaitable<bool> {
        auto stopped = token.stopped();
        auto result = co_await with_timeout(std::move(stopped), 20ms);
        co_return result.has_value();
    }(token));
}

TEST(Stop, ARequestReachesEveryWaiterAndIsNeverUsedUp) {
    Runtime runtime(testing::worker_threads, 1);
    StopSource source;
    const StopSource copy = source;
    const StopToken token = copy.token();
    EXPECT_FALSE(token.stop_requested());
    EXPECT_FALSE(stops_at_once(runtime, token));

    std::atomic<int> woken = 0;
    for (int i = 0; i < 16; ++i) {
        spawn_waiter(runtime, token, 3, woken);
    }
    wait_until([&] { return token.waiting() == 16; });
    EXPECT_TRUE(source.request_stop());
    // Each waiter awaits twice more after the wake-up; the request serves those at once.
    wait_until([&] { return woken == 48; });
    EXPECT_TRUE(token.stop_requested());
    EXPECT_TRUE(copy.stop_requested()) << "copies of a source share the request";
    EXPECT_FALSE(source.request_stop()) << "only the first request reports making it";
    EXPECT_TRUE(stops_at_once(runtime, source.token()));
}

TEST(Stop, OneRequestWinsAmongManyThreads) {
    for (int round = 0; round < 50; ++round) {
        StopSource source;
        std::atomic<int> made = 0;
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([source, &made]() mutable { made += source.request_stop(); });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(made, 1) << "round " << round;
    }
}

// Time-outs racing a request from another thread: each wait ends exactly once and none stays
// queued; after the request every wait completes, the timed-out waiters' next one too.
TEST(Stop, TimeOutsRacingARequestLeaveNoWaiterBehind) {
    Runtime runtime(testing::worker_threads, 1);
    for (int round = 0; round < 300; ++round) {
        StopSource source;
        std::atomic<int> woken = 0, timed_out = 0;
        for (int i = 0; i < 3; ++i) {
            spawn_detached(runtime.executor(),
                           [](StopToken token, int delay, std::atomic<int>& woken,
                              std::atomic<int>& timed_out) -> asio::awaitable<void> {
                               auto stopped = token.stopped();
                               auto r = co_await with_timeout(std::move(stopped),
                                                              std::chrono::microseconds(delay));
                               ++(r.has_value() ? woken : timed_out);
                           }(source.token(), (round + i) % 8 * 40, woken, timed_out));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(round % 6 * 50));
        source.request_stop();
        wait_until([&] { return woken + timed_out == 3; });
        EXPECT_EQ(source.token().waiting(), 0U) << "round " << round;
        EXPECT_TRUE(stops_at_once(runtime, source.token())) << "round " << round;
    }
}

// The token outlives its source: a request made before the source went away still holds.
TEST(Stop, ARequestOutlivesTheSource) {
    Runtime runtime(testing::worker_threads, 1);
    auto source = std::make_unique<StopSource>();
    const StopToken token = source->token();
    std::atomic<int> woken = 0;
    spawn_waiter(runtime, token, 1, woken);
    wait_until([&] { return token.waiting() == 1; });
    source->request_stop();
    source.reset();
    wait_until([&] { return woken == 1; });
    EXPECT_TRUE(token.stop_requested());
    EXPECT_TRUE(stops_at_once(runtime, token));
}

}  // namespace
}  // namespace vorlane::async
