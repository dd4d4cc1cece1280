#include "async/join_all.hpp"
#include "async/race.hpp"
#include "probes.hpp"
#include "run_on.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace vorlane::async {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::run_on;
using testing::tracked_sleep;

using Sleeps = std::vector<asio::awaitable<int>>;

// Sleeps of the given lengths yielding 1, 2, 3…, tracked in `cancelled` and `completed`.
Sleeps sleeps(std::initializer_list<std::chrono::microseconds> lengths, std::atomic<int>& cancelled,
              std::atomic<int>& completed) {
    Sleeps ops;
    for (auto length : lengths) {
        ops.push_back(
            tracked_sleep(length, cancelled, completed, static_cast<int>(ops.size()) + 1));
    }
    return ops;
}

asio::awaitable<int> failing_after(std::chrono::steady_clock::duration d, const char* what) {
    co_await testing::sleep_for(d);
    throw std::runtime_error(what);
}

TEST(JoinAll, YieldsEveryValueInTheGivenOrderWhateverOrderTheyEndIn) {
    Runtime runtime(testing::worker_threads, 1);
    std::atomic<int> cancelled = 0, completed = 0;
    auto values = run_on(runtime, join_all(sleeps({30ms, 1ms, 10ms, 0ms}, cancelled, completed)));
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(completed, 4);
    EXPECT_TRUE(run_on(runtime, join_all(Sleeps{})).empty());
}

// A failure does not stop the others: all end, then the first failure by position is rethrown.
TEST(JoinAll, RethrowsTheFirstFailureByPositionOnceAllHaveEnded) {
    Runtime runtime(testing::worker_threads, 1);
    std::atomic<int> cancelled = 0, completed = 0;
    Sleeps ops;
    ops.push_back(tracked_sleep(20ms, cancelled, completed, 1));
    ops.push_back(failing_after(10ms, "second"));
    ops.push_back(failing_after(0ms, "third"));
    ops.push_back(tracked_sleep(30ms, cancelled, completed, 4));
    try {
        (void)run_on(runtime, join_all(std::move(ops)));
        ADD_FAILURE() << "no failure rethrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "second");
    }
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(cancelled, 0);
}

TEST(JoinAll, CancellingTheCallerCancelsEveryChildAndWaitsForThem) {
    Runtime runtime(testing::worker_threads, 1);
    std::atomic<int> cancelled = 0, completed = 0;
    auto joined = join_all(sleeps({10s, 10s, 0ms, 10s}, cancelled, completed));
    auto outer = run_on(runtime, with_timeout(std::move(joined), 100ms));
    EXPECT_FALSE(outer);
    EXPECT_GE(cancelled, 3);
    EXPECT_EQ(cancelled + completed, 4)
        << "every unfinished child has unwound before the caller goes on";
}

// The caller cancelled at about the moment the children start or end, over and over: no crash,
// no hang, and no child still running once the caller has gone on (children cancelled before
// they started never ran at all).
TEST(JoinAll, SurvivesCancellationInTightRaces) {
    Runtime runtime(testing::worker_threads, 1);
    for (int round = 0; round < 300; ++round) {
        std::atomic<int> cancelled = 0, completed = 0;
        const auto d = std::chrono::microseconds(round % 4 * 30);
        auto joined = join_all(sleeps({d, d, d}, cancelled, completed));
        auto outer = run_on(
            runtime, with_timeout(std::move(joined), std::chrono::microseconds(round % 5 * 25)));
        const int ended = cancelled + completed;
        EXPECT_LE(ended, 3) << "round " << round;
        if (outer) {
            EXPECT_EQ(completed, 3) << "round " << round;
        }
        std::this_thread::sleep_for(200us);
        ASSERT_EQ(cancelled + completed, ended)
            << "round " << round << ": a child ran on after the caller went on";
    }
}

}  // namespace
}  // namespace vorlane::async
