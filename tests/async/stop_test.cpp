/*
 * Checks a stop request shared by a source, its copies and their tokens: the first request_stop()
 * returns true, later ones false, and stopped() ends once the request is made. Threads race on
 * copies of one source to show that a single call wins. Another test destroys the source right
 * after its request, and the tokens must still see it.
 */
#include "async/stop.hpp"
#include "probes.hpp"
#include "run_on.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace vorlane::async {
namespace {

using testing::ends_at_once;
using testing::wait_until;

TEST(Stop, CopiesShareOneRequestThatOnlyTheFirstCallMakes) {
    Runtime runtime(testing::worker_threads, 1);
    StopSource source;
    StopSource copy = source;
    const StopToken token = copy.token();
    EXPECT_FALSE(token.stop_requested());
    EXPECT_TRUE(source.request_stop());
    EXPECT_FALSE(copy.request_stop()) << "the request was made already";
    EXPECT_TRUE(copy.stop_requested());
    EXPECT_TRUE(token.stop_requested());
    EXPECT_TRUE(ends_at_once(runtime, source.token().stopped()));
}

TEST(Stop, OneRequestWinsAmongManyThreads) {
    for (int round = 0; round < 50; ++round) {
        StopSource source;
        std::atomic<int> made = 0;
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            // Each thread owns its copy of the source, hence mutable. A true result adds 1, so the
            // sum counts the calls that made the request.
            threads.emplace_back([source, &made]() mutable { made += source.request_stop(); });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        ASSERT_EQ(made, 1) << "round " << round;
    }
}

// The token outlives its source: a request made before the source went away still holds.
TEST(Stop, ARequestOutlivesTheSource) {
    Runtime runtime(testing::worker_threads, 1);
    auto source = std::make_unique<StopSource>();
    const StopToken token = source->token();
    auto waiter = testing::start_on(runtime, token.stopped());
    // The waiter has to be parked before the request; a wait that begins afterwards is covered by
    // the last check.
    wait_until([&] { return token.waiting() == 1; });
    source->request_stop();
    source.reset();
    waiter.get();
    EXPECT_TRUE(token.stop_requested());
    EXPECT_TRUE(ends_at_once(runtime, token.stopped()));
}

}  // namespace
}  // namespace vorlane::async
