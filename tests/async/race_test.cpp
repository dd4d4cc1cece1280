/*
 * Checks how `with_timeout` and `first_of` end their operations: which result comes back, and that
 * the losing side has unwound by then. The sides are mostly `tracked_sleep` coroutines, which
 * count in `cancelled` or `completed` how they ended. `run_on` blocks the test thread until the
 * whole race is over, so the counters are read straight afterwards, without polling.
 */
#include "async/race.hpp"
#include "async/notify.hpp"
#include "probes.hpp"
#include "run_on.hpp"

#include <gtest/gtest.h>

#include <boost/system/system_error.hpp>

#include <atomic>
#include <stdexcept>

namespace vorlane::async {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::run_on;
using testing::sleep_for;
using testing::tracked_sleep;
using testing::wait_until;

TEST(WithTimeout, YieldsTheValueWhenInTime) {
    Runtime runtime(testing::worker_threads, 1);
    std::atomic<int> cancelled = 0, completed = 0;
    auto result = run_on(runtime, with_timeout(tracked_sleep(1ms, cancelled, completed, 7), 10s));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 7);
    EXPECT_EQ(cancelled, 0);
}

TEST(WithTimeout, CancelsTheInnerOperationAndWaitsForItsEnd) {
    Runtime runtime(testing::worker_threads, 1);
    std::atomic<int> cancelled = 0, completed = 0;
    auto result = run_on(runtime, with_timeout(tracked_sleep(10s, cancelled, completed, 7), 5ms));
    EXPECT_FALSE(result);
    EXPECT_EQ(cancelled, 1) << "the inner operation has unwound before with_timeout returns";
    EXPECT_EQ(completed, 0);
}

TEST(WithTimeout, WorksForVoidAndRethrowsTheOperationsError) {
    Runtime runtime(testing::worker_threads, 1);
    auto quick = run_on(runtime, with_timeout(sleep_for(1ms), 10s));
    EXPECT_TRUE(quick);
    auto slow = run_on(runtime, with_timeout(sleep_for(10s), 1ms));
    EXPECT_FALSE(slow);
    // The unreachable `co_return` makes the lambda a coroutine, so the exception is thrown when
    // `with_timeout` awaits it and not by the call `failing()` itself.
    auto failing = []() -> asio::awaitable<int> {
        throw std::logic_error("broken");
        co_return 0;
    };
    EXPECT_THROW((void)run_on(runtime, with_timeout(failing(), 10s)), std::logic_error);
}

TEST(FirstOf, ReportsTheWinnerAndCancelsTheLoser) {
    Runtime runtime(testing::worker_threads, 1);
    for (bool a_wins : {true, false}) {
        // The sleeps hold references to these locals, so each round relies on both sides having
        // ended before `first_of` returns.
        std::atomic<int> cancelled = 0, completed = 0;
        std::chrono::milliseconds fast = 1ms, slow = 10s;
        auto result =
            run_on(runtime, first_of(tracked_sleep(a_wins ? fast : slow, cancelled, completed, 1),
                                     tracked_sleep(a_wins ? slow : fast, cancelled, completed, 2)));
        EXPECT_EQ(result.index(), a_wins ? 0U : 1U);
        // Both alternatives are `int`, so only the index tells the sides apart: a win by the first
        // gives index 0 and value 1, by the second index 1 and value 2.
        EXPECT_EQ(a_wins ? std::get<0>(result) : std::get<1>(result), a_wins ? 1 : 2);
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(cancelled, 1);
    }
}

// When both sides can finish at once, either may win: the start order is drawn anew each time.
TEST(FirstOf, PollsTwoReadySidesInRandomOrder) {
    Runtime runtime(testing::worker_threads, 1);
    int first_won = 0;
    constexpr int rounds = 200;
    for (int i = 0; i < rounds; ++i) {
        // Both wake-ups are stored before the race starts, so neither side has to wait and the
        // start order decides.
        Notify a, b;
        a.notify_one();
        b.notify_one();
        auto result = run_on(runtime, first_of(a.notified(), b.notified()));
        first_won += result.index() == 0 ? 1 : 0;
        // The loser's stored wake-up is untouched or given back.
        EXPECT_TRUE(result.index() == 0 ? b.has_stored_wakeup() : a.has_stored_wakeup());
    }
    // Each side must win at least once in the 200 rounds. With even odds, one side winning them
    // all has a chance of 2 in 2^200.
    EXPECT_GT(first_won, 0);
    EXPECT_LT(first_won, rounds);
}

TEST(FirstOf, CancellingTheCallerCancelsBothAndWaitsForThem) {
    Runtime runtime(testing::worker_threads, 1);
    std::atomic<int> cancelled = 0, completed = 0;
    // The 5ms limit cancels the `first_of`, which has to pass that on to both sleeps. Reading 2 in
    // `cancelled` right after `run_on` shows that neither was left running.
    auto outer = run_on(runtime, with_timeout(first_of(tracked_sleep(10s, cancelled, completed, 1),
                                                       tracked_sleep(10s, cancelled, completed, 2)),
                                              5ms));
    EXPECT_FALSE(outer);
    EXPECT_EQ(cancelled, 2);
    EXPECT_EQ(completed, 0);
}

// Races whose sides end at nearly the same moment, over and over: no crash, no hang, one winner.
// The loser either finished too, was cancelled, or was cancelled before its body ever ran.
TEST(FirstOf, SurvivesTightRaces) {
    Runtime runtime(testing::worker_threads, 1);
    for (int round = 0; round < 300; ++round) {
        std::atomic<int> cancelled = 0, completed = 0;
        // Cycles through 0, 30, 60 and 90 microseconds, the same for both sides, so that they end
        // close together at several points of the race's start and finish.
        auto d = std::chrono::microseconds(round % 4 * 30);
        auto result = run_on(runtime, first_of(tracked_sleep(d, cancelled, completed, 1),
                                               tracked_sleep(d, cancelled, completed, 2)));
        EXPECT_EQ(std::visit([](int v) { return v; }, result),
                  static_cast<int>(result.index()) + 1);
        EXPECT_GE(completed, 1) << "round " << round;
        EXPECT_LE(cancelled + completed, 2) << "round " << round;
    }
}

}  // namespace
}  // namespace vorlane::async
