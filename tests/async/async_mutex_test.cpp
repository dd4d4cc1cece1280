/*
 * Tests a mutex for coroutines whose waiters queue up and receive it in order of arrival. lock()
 * suspends a task until its turn, try_lock() answers at once, and both give a guard that releases
 * the mutex. The tests run tasks on a multi-threaded runtime and use the waiting() count to know
 * that a task is queued before they release, cancel or destroy something. They also cover waiters
 * that leave early through a time-out, a lost race or the mutex's destruction.
 */
#include "async/async_mutex.hpp"
#include "async/notify.hpp"
#include "async/race.hpp"
#include "run_on.hpp"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <mutex>
#include <numeric>
#include <vector>

namespace vorlane::async {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::run_on;
using testing::sleep_for;
using testing::wait_until;

TEST(AsyncMutex, TryLockNeverWaits) {
    AsyncMutex mutex;
    auto first = mutex.try_lock();
    ASSERT_TRUE(first);
    EXPECT_TRUE(mutex.is_locked());
    EXPECT_FALSE(mutex.try_lock()) << "taken while held";

    // Moving transfers ownership, so destroying the old guard must have no effect on the mutex.
    LockGuard moved = std::move(*first);
    EXPECT_FALSE(first->owns_lock());
    first.reset();
    EXPECT_TRUE(mutex.is_locked()) << "a moved-from guard must not release";

    moved.unlock();
    // The second unlock must do nothing; the guard gave up the mutex with the first.
    moved.unlock();
    EXPECT_FALSE(mutex.is_locked());
    EXPECT_TRUE(mutex.try_lock());
}

TEST(AsyncMutex, TryLockDoesNotOvertakeAWaiter) {
    Runtime runtime(testing::worker_threads, 1);
    AsyncMutex mutex;
    auto holder = mutex.try_lock();
    std::atomic<bool> got = false;
    // The lambda captures nothing and takes references as parameters: the closure is gone before
    // the detached task ends, and captures would go with it, while parameters live in the
    // coroutine's own frame.
    spawn_detached(runtime.executor(),
                   [](AsyncMutex& mutex, std::atomic<bool>& got) -> asio::awaitable<void> {
                       auto guard = co_await mutex.lock();
                       got = true;
                       co_await sleep_for(5ms);
                   }(mutex, got));
    // The task starts on another thread. Releasing before it has queued would leave the mutex
    // free, and the try_lock below would rightly succeed.
    wait_until([&] { return mutex.waiting() == 1; });
    holder.reset();
    EXPECT_FALSE(mutex.try_lock()) << "the mutex goes to the waiter, not to try_lock";
    // Waits for the task to let go, because the mutex and the flag are destroyed before the
    // runtime when the test ends.
    wait_until([&] { return got && !mutex.is_locked(); });
}

TEST(AsyncMutex, WaitersAreServedInArrivalOrderAcrossThreads) {
    for (int round = 0; round < 20; ++round) {
        Runtime runtime(testing::worker_threads, 1);
        AsyncMutex mutex;
        constexpr int waiters = 12;
        struct Log {
            std::mutex lock;
            std::vector<int> order;
        } log;

        auto holder = mutex.try_lock();
        for (int i = 0; i < waiters; ++i) {
            spawn_detached(runtime.executor(),
                           [](AsyncMutex& mutex, Log& log, int i) -> asio::awaitable<void> {
                               auto guard = co_await mutex.lock();
                               {
                                   std::lock_guard lock(log.lock);
                                   log.order.push_back(i);
                               }
                               // Release from wherever the task resumes next.
                               co_await asio::post(co_await asio::this_coro::executor,
                                                   asio::use_awaitable);
                           }(mutex, log, i));
            // Starts the next task only once this one is queued, so the arrival order is certainly
            // 0 to 11 and can be compared with the order of service.
            wait_until([&] { return mutex.waiting() == static_cast<std::size_t>(i + 1); });
        }
        holder.reset();
        wait_until([&] {
            std::lock_guard lock(log.lock);
            return log.order.size() == waiters;
        });
        std::vector<int> expected(waiters);
        std::iota(expected.begin(), expected.end(), 0);
        std::lock_guard lock(log.lock);
        ASSERT_EQ(log.order, expected) << "round " << round;
    }
}

TEST(AsyncMutex, ExcludesAcrossManyContendingTasks) {
    Runtime runtime(testing::worker_threads, 1);
    AsyncMutex mutex;
    constexpr int tasks = 8;
    constexpr int rounds = 300;
    // Finds broken exclusion in two ways: `inside` counts the tasks between lock and release, and
    // the plain counter loses additions if two tasks work on it at once.
    struct Shared {
        int counter = 0;  // deliberately unsynchronised: only the mutex protects it
        std::atomic<int> inside = 0;
        std::atomic<int> overlaps = 0;
        std::atomic<int> done = 0;
    } shared;
    for (int t = 0; t < tasks; ++t) {
        spawn_detached(runtime.executor(),
                       [](AsyncMutex& mutex, Shared& shared) -> asio::awaitable<void> {
                           for (int i = 0; i < rounds; ++i) {
                               auto guard = co_await mutex.lock();
                               if (shared.inside.fetch_add(1) != 0) {
                                   ++shared.overlaps;
                               }
                               // Read and write are kept apart to widen the gap: if two tasks both
                               // saw 5, both would write 6 and one addition would be lost.
                               int seen = shared.counter;
                               // Every seventh round suspends while holding the mutex, so the
                               // holder may resume on another thread and the others get time to
                               // contend.
                               if (i % 7 == 0) {
                                   co_await asio::post(co_await asio::this_coro::executor,
                                                       asio::use_awaitable);
                               }
                               shared.counter = seen + 1;
                               shared.inside.fetch_sub(1);
                           }
                           ++shared.done;
                       }(mutex, shared));
    }
    wait_until([&] { return shared.done == tasks; });
    EXPECT_EQ(shared.overlaps, 0);
    // Shows that the mutex ended up free, and holds it while the plain counter is read. The total
    // must be 8 * 300 = 2400.
    auto guard = mutex.try_lock();
    ASSERT_TRUE(guard);
    EXPECT_EQ(shared.counter, tasks * rounds);
}

TEST(AsyncMutex, TimedOutWaiterLeavesTheQueueAndTheNextOneProceeds) {
    Runtime runtime(testing::worker_threads, 1);
    AsyncMutex mutex;
    auto holder = mutex.try_lock();
    std::atomic<bool> second_got_it = false;

    // Runs on its own thread because run_on blocks until the coroutine has finished, and this
    // thread still has to queue the second waiter.
    auto timed_out = std::async(std::launch::async, [&] {
        return run_on(runtime, [&]() -> asio::awaitable<bool> {
            auto result = co_await with_timeout(mutex.lock(), 20ms);
            co_return !result.has_value();
        }());
    });
    // Makes sure the waiter that will time out is first in the queue, ahead of the second one.
    wait_until([&] { return mutex.waiting() == 1; });
    spawn_detached(runtime.executor(),
                   [](AsyncMutex& mutex, std::atomic<bool>& got) -> asio::awaitable<void> {
                       auto guard = co_await mutex.lock();
                       got = true;
                   }(mutex, second_got_it));
    EXPECT_TRUE(timed_out.get());
    wait_until([&] { return mutex.waiting() == 1; });  // only the second one is left
    // The first waiter's departure must not pass on a mutex that the holder still has.
    EXPECT_FALSE(second_got_it);
    holder.reset();
    wait_until([&] { return second_got_it.load(); });
    wait_until([&] { return !mutex.is_locked(); });
}

// A time-out that fires just as the mutex is handed over must neither keep it nor lose it.
TEST(AsyncMutex, TimeOutRacingTheHandOverNeverLeaksTheMutex) {
    Runtime runtime(testing::worker_threads, 1);
    for (int round = 0; round < 200; ++round) {
        AsyncMutex mutex;
        auto holder = mutex.try_lock();
        // Limits run from 0 to 450 microseconds and the release comes after 0 to 240, so the order
        // varies. Round 4 pairs 200 with 240, nearly a tie; round 5 pairs 250 with 0, where the
        // hand-over should win.
        auto limit = std::chrono::microseconds(round % 10 * 50);
        std::atomic<int> outcome = -1;  // 1 got the mutex, 0 timed out
        spawn_detached(runtime.executor(),
                       [](AsyncMutex& mutex, std::chrono::microseconds limit,
                          std::atomic<int>& outcome) -> asio::awaitable<void> {
                           auto result = co_await with_timeout(mutex.lock(), limit);
                           outcome = result.has_value() ? 1 : 0;
                       }(mutex, limit, outcome));
        std::this_thread::sleep_for(std::chrono::microseconds(round % 5 * 60));
        holder.reset();
        // The task must have stored its outcome before this round's mutex and flag go out of
        // scope.
        wait_until([&] { return outcome != -1; });
        // Whoever won, the mutex is free again and nobody waits.
        wait_until([&] { return !mutex.is_locked(); });
        EXPECT_EQ(mutex.waiting(), 0U);
        ASSERT_TRUE(mutex.try_lock()) << "round " << round;
    }
}

TEST(AsyncMutex, LosingFirstOfLeavesTheQueue) {
    Runtime runtime(testing::worker_threads, 1);
    AsyncMutex mutex;
    Notify wake;
    auto holder = mutex.try_lock();
    auto winner = std::async(std::launch::async, [&] {
        return run_on(runtime, [&]() -> asio::awaitable<std::size_t> {
            auto result = co_await first_of(mutex.lock(), wake.notified());
            co_return result.index();
        }());
    });
    // Both branches must be waiting first, so that the notification decides the race while the
    // mutex is still held.
    wait_until([&] { return mutex.waiting() == 1 && wake.waiting() == 1; });
    wake.notify_one();
    // Index 1 is the second argument, the notification; 0 would mean the lock had won.
    EXPECT_EQ(winner.get(), 1U);
    EXPECT_EQ(mutex.waiting(), 0U);
    // With the loser gone from the queue, the release must free the mutex instead of handing it to
    // a task that no longer waits.
    holder.reset();
    EXPECT_FALSE(mutex.is_locked());
}

TEST(AsyncMutex, DestroyingTheMutexAbortsItsWaiters) {
    Runtime runtime(testing::worker_threads, 1);
    auto mutex = std::make_unique<AsyncMutex>();
    auto holder = mutex->try_lock();
    auto waiter = std::async(std::launch::async, [&] {
        return run_on(runtime, [&]() -> asio::awaitable<bool> {
            try {
                auto guard = co_await mutex->lock();
            } catch (const boost::system::system_error& e) {
                // True only for the abort error. Another error code or getting the mutex gives
                // false and fails the test.
                co_return e.code() == asio::error::operation_aborted;
            }
            co_return false;
        }());
    });
    // Destroying the mutex before the task has queued would make it call lock() on an object that
    // no longer exists.
    wait_until([&] { return mutex->waiting() == 1; });
    mutex.reset();
    EXPECT_TRUE(waiter.get());
    holder.reset();  // outliving the mutex is harmless
}

}  // namespace
}  // namespace vorlane::async
