/*
 * Exercises the coroutine runtime on real threads: work handed to the blocking executor, aborted
 * tasks, callers that block on a task, and teardown while tasks still wait. Where a test aborts or
 * shuts down a parked task, it first polls Notify::waiting() until the task has really suspended.
 * Coroutine lambdas take their state as parameters, not captures: the closure is a temporary that
 * dies with its full expression, while the coroutine may still run.
 */
#include "async/runtime.hpp"
#include "async/block_on.hpp"
#include "async/blocking.hpp"
#include "async/notify.hpp"
#include "run_on.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace vorlane::async {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::run_on;
using testing::wait_until;

TEST(Runtime, RunsBlockingWorkOffTheTaskThreads) {
    Runtime runtime(1, 2);
    auto result = run_on(runtime, [](Runtime& runtime) -> asio::awaitable<bool> {
        // The id has to be taken here, before the suspension, on the thread that runs the
        // coroutine; thread_id then runs wherever the blocking executor puts it.
        auto task_thread = std::this_thread::get_id();
        auto thread_id = [] { return std::this_thread::get_id(); };
        auto work_thread = co_await run_blocking(runtime.blocking_executor(), thread_id);
        co_return work_thread != task_thread;
    }(runtime));
    EXPECT_TRUE(result);
}

TEST(Runtime, BlockingWorkYieldsValuesVoidAndExceptions) {
    Runtime runtime(2, 1);
    auto text = run_on(
        runtime, run_blocking(runtime.blocking_executor(), [] { return std::string("done"); }));
    EXPECT_EQ(text, "done");
    std::atomic<bool> ran = false;
    run_on(runtime, run_blocking(runtime.blocking_executor(), [&] { ran = true; }));
    EXPECT_TRUE(ran);
    // The lambda names int as its return type because a body that only throws would be deduced as
    // void. The exception crosses from the blocking thread through the awaitable and run_on to
    // this thread.
    EXPECT_THROW(
        (void)run_on(runtime, run_blocking(runtime.blocking_executor(),
                                           []() -> int { throw std::runtime_error("disk"); })),
        std::runtime_error);
}

TEST(Runtime, AbortEndsAWaitingTaskAndIsHarmlessAfterwards) {
    Runtime runtime(testing::worker_threads, 1);
    // The task refers to never and unwound, which are destroyed before the runtime, so it must
    // have finished before the test ends.
    Notify never;
    std::atomic<bool> unwound = false;
    // Lives in the coroutine frame, so its destructor shows that the frame was unwound; nothing
    // ever notifies, which leaves the abort as the only cause.
    struct Flag {
        std::atomic<bool>& flag;
        ~Flag() { flag = true; }
    };
    auto handle = spawn_abortable(
        runtime.executor(), [](Notify& never, std::atomic<bool>& unwound) -> asio::awaitable<void> {
            Flag on_exit{unwound};
            co_await never.notified();
        }(never, unwound));
    // Without this wait the abort could arrive before the task reaches notified(), which is the
    // case of the next test.
    wait_until([&] { return never.waiting() == 1; });
    EXPECT_FALSE(handle.finished());
    handle.abort();
    wait_until([&] { return handle.finished(); });
    // Unwinding has to be complete once finished() is true, and the ended wait must leave no
    // waiter registered.
    EXPECT_TRUE(unwound);
    EXPECT_EQ(never.waiting(), 0U);
    handle.abort();  // nothing left to abort
    // A default handle refers to no task: abort() does nothing and finished() stays false.
    TaskHandle empty;
    empty.abort();
    EXPECT_FALSE(empty.finished());
}

TEST(Runtime, AbortRightAfterSpawnIsSafe) {
    Runtime runtime(testing::worker_threads, 1);
    for (int i = 0; i < 200; ++i) {
        auto handle = spawn_abortable(runtime.executor(), testing::sleep_for(10s));
        // With no wait after the spawn, the 200 rounds let the abort land before, during or after
        // the task's first step. A lost abort would leave the handle unfinished for 10 s.
        handle.abort();
        wait_until([&] { return handle.finished(); });
    }
}

TEST(Runtime, BlockOnWaitsForTheTaskFromAnOutsideThread) {
    Runtime runtime(1, 1);
    auto value = block_on(runtime.executor(), [](Runtime& runtime) -> asio::awaitable<int> {
        co_await testing::sleep_for(1ms);
        auto five = [] { return 5; };
        co_return co_await run_blocking(runtime.blocking_executor(), five);
    }(runtime));
    EXPECT_EQ(value, 5);
    EXPECT_THROW(block_on(runtime.executor(),
                          []() -> asio::awaitable<void> {
                              throw std::runtime_error("stop failed");
                              // Never reached, but it makes the lambda a coroutine. Without it the
                              // exception would leave the call itself, before block_on had a task
                              // to wait for.
                              co_return;
                          }()),
                 std::runtime_error);
}

TEST(Runtime, ShutdownJoinsWithTasksStillWaiting) {
    auto runtime = std::make_unique<Runtime>(testing::worker_threads, 2);
    auto never = std::make_shared<Notify>();
    for (int i = 0; i < 10; ++i) {
        spawn_detached(runtime->executor(),
                       [](std::shared_ptr<Notify> never) -> asio::awaitable<void> {
                           co_await never->notified();
                       }(never));
    }
    wait_until([&] { return never->waiting() == 10; });
    runtime->shutdown();
    // A repeated shutdown has to return too, and the reset then destroys a runtime that is already
    // shut down.
    runtime->shutdown();
    runtime.reset();
}

TEST(Runtime, DestructionFreesTasksParkedForEver) {
    // The task keeps alive the owner of what it waits on: nothing outside can end the wait, so
    // only the runtime's end can free the task and what its frame holds.
    struct Owner {
        Notify never;
        std::shared_ptr<std::atomic<bool>> released;
        ~Owner() { *released = true; }
    };
    // Declared outside the block because ~Owner writes to it while the runtime is being destroyed.
    auto released = std::make_shared<std::atomic<bool>>(false);
    {
        Runtime runtime(testing::worker_threads, 1);
        auto owner = std::make_shared<Owner>();
        owner->released = released;
        spawn_detached(runtime.executor(),
                       [](std::shared_ptr<Owner> owner) -> asio::awaitable<void> {
                           co_await owner->never.notified();
                       }(owner));
        wait_until([&] { return owner->never.waiting() == 1; });
        // From here the task's frame holds the last reference, so ~Owner runs only when that frame
        // is destroyed.
        owner.reset();
        runtime.shutdown();
        // The shutdown leaves the parked frame in place; it goes with the runtime's destructor at
        // the end of the block.
        EXPECT_FALSE(*released);
    }
    EXPECT_TRUE(*released);
}

}  // namespace
}  // namespace vorlane::async
