/*
 * Tests a channel that holds one newest value: each send replaces it and raises its version, and a
 * receiver compares versions to learn of a change. Receivers read and mark the value with
 * borrow_and_mark(), then wait in changed() for a newer version or for the end of the sender.
 * Values in between may be skipped, but the last one must arrive, even when the sender goes away
 * right after sending it.
 */
#include "async/watch.hpp"
#include "async/race.hpp"
#include "run_on.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace vorlane::async {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::run_on;
using testing::wait_until;

TEST(Watch, ReceiversReadTheNewestValueWithItsVersion) {
    WatchSender<std::string> sender("stopped");
    auto early = sender.subscribe();
    EXPECT_FALSE(early.has_changed()) << "a new receiver has seen the current value";
    sender.send("starting");
    sender.send("running");
    // Subscribes after both sends and so starts with version 2 seen, while early still stands at
    // the initial version.
    auto late = sender.subscribe();

    EXPECT_TRUE(early.has_changed());
    auto current = early.current();
    EXPECT_EQ(current.value, "running");
    // The initial value has version 0, so two sends give 2.
    EXPECT_EQ(current.version, 2U);
    EXPECT_TRUE(early.has_changed()) << "current() does not mark";
    EXPECT_EQ(early.borrow_and_mark().value, "running");
    EXPECT_FALSE(early.has_changed());
    EXPECT_FALSE(late.has_changed());
    EXPECT_EQ(sender.current(), "running");
}

TEST(Watch, ChangedReturnsAtOnceForAnUnseenVersionAndMarksIt) {
    Runtime runtime(testing::worker_threads, 1);
    WatchSender<int> sender(0);
    auto receiver = sender.subscribe();
    sender.send(1);
    sender.send(2);  // merged with the first: one wake, newest value
    auto events = run_on(runtime, [](WatchReceiver<int>& r) -> asio::awaitable<std::vector<int>> {
        std::vector<int> seen;
        co_await r.changed();
        seen.push_back(r.borrow_and_mark().value);
        // Version 2 is marked by now and nothing more is sent, so only the 20 ms limit can end
        // this wait; the empty result is stored as 0, which makes the expected list {2, 0}.
        auto again = co_await with_timeout(r.changed(), 20ms);
        seen.push_back(again.has_value() ? 1 : 0);
        co_return seen;
    }(receiver));
    EXPECT_EQ(events, (std::vector<int>{2, 0}));
}

// A receiver that loops "read newest, wait for a change" must end on the last value sent, however
// the sends interleave with its reads.
TEST(Watch, ReceiversNeverMissTheLastChange) {
    Runtime runtime(testing::worker_threads, 1);
    for (int round = 0; round < 30; ++round) {
        constexpr int last = 200;
        WatchSender<int> sender(0);
        constexpr int readers = 3;
        std::array<std::atomic<int>, readers> final_seen{};
        std::atomic<int> closed = 0;
        for (auto& seen : final_seen) {
            spawn_detached(runtime.executor(),
                           [](WatchReceiver<int> receiver, std::atomic<int>& seen,
                              std::atomic<int>& closed) -> asio::awaitable<void> {
                               // Below the initial value 0, so the first comparison holds.
                               int previous = -1;
                               for (;;) {
                                   // Reading and marking in one step, before the wait, closes the
                                   // gap: a send that falls between this line and changed()
                                   // carries a newer version and ends that wait at once.
                                   int value = receiver.borrow_and_mark().value;
                                   EXPECT_GE(value, previous) << "values go backwards";
                                   previous = value;
                                   seen = value;
                                   const WatchEvent event = co_await receiver.changed();
                                   if (event == WatchEvent::closed) {
                                       break;
                                   }
                               }
                               ++closed;
                           }(sender.subscribe(), seen, closed));
        }
        for (int i = 1; i <= last; ++i) {
            sender.send(i);
            // Lets readers run between batches of 50 sends, so that they meet both merged and
            // fresh values.
            if (i % 50 == 0) {
                std::this_thread::yield();
            }
        }
        for (auto& seen : final_seen) {
            // Awaited while the sender still lives, so that 200 has to arrive through an ordinary
            // change and not through the close.
            wait_until([&] { return seen == last; });
        }
        { auto gone = std::move(sender); }
        // The sender ended with the block above, which wakes the readers with closed. They hold
        // references to final_seen and closed, so the round may not end before each has made its
        // last access, the increment.
        wait_until([&] { return closed == readers; });
    }
}

TEST(Watch, DroppingTheSenderEndsWaitsWithClosedAfterTheLastValue) {
    Runtime runtime(testing::worker_threads, 1);
    auto sender = std::make_unique<WatchSender<int>>(0);
    auto receiver = sender->subscribe();
    // run_on blocks its caller, so it gets a thread of its own while the test thread sends. The
    // receiver subscribed beforehand, so 7 counts as a change whether it is sent before or after
    // the wait begins.
    auto waiting = std::async(std::launch::async, [&] {
        return run_on(runtime, [](WatchReceiver<int>& r) -> asio::awaitable<WatchEvent> {
            co_return co_await r.changed();
        }(receiver));
    });
    sender->send(7);
    EXPECT_EQ(waiting.get(), WatchEvent::changed);

    sender->send(8);
    sender.reset();
    auto after = run_on(runtime, [](WatchReceiver<int>& r) -> asio::awaitable<std::vector<int>> {
        std::vector<int> seen;
        seen.push_back(co_await r.changed() == WatchEvent::changed);  // 8 is still unseen
        seen.push_back(r.borrow_and_mark().value);
        seen.push_back(co_await r.changed() == WatchEvent::closed);
        co_return seen;
    }(receiver));
    // The comparisons are stored as 1 for true: changed, then the value 8, then closed. An unseen
    // value thus takes precedence over the close.
    EXPECT_EQ(after, (std::vector<int>{1, 8, 1}));
}

TEST(Watch, WaitUntilReturnsTheFirstAcceptedValueOrNothingWhenClosed) {
    Runtime runtime(testing::worker_threads, 1);
    auto sender = std::make_unique<WatchSender<int>>(0);
    // The init capture subscribes on the test thread, before any send, so a late start of the
    // async thread cannot miss a value. It is mutable because the coroutine takes the receiver by
    // non-const reference.
    auto until_five = std::async(std::launch::async, [&, r = sender->subscribe()]() mutable {
        return run_on(runtime, [](WatchReceiver<int>& r) -> asio::awaitable<std::optional<int>> {
            auto five_or_more = [](int v) { return v >= 5; };
            co_return co_await r.wait_until(five_or_more);
        }(r));
    });
    auto never = std::async(std::launch::async, [&, r = sender->subscribe()]() mutable {
        return run_on(runtime, [](WatchReceiver<int>& r) -> asio::awaitable<std::optional<int>> {
            auto over_a_hundred = [](int v) { return v > 100; };
            co_return co_await r.wait_until(over_a_hundred);
        }(r));
    });
    sender->send(3);
    // 3 fails the test for five or more and 6 passes it, so the answer is 6 even if the two sends
    // merge.
    sender->send(6);
    EXPECT_EQ(until_five.get(), 6);
    // Neither value is over 100, so the second wait is still open here, and only the end of the
    // sender can finish it, with no value.
    sender.reset();
    EXPECT_EQ(never.get(), std::nullopt);
}

}  // namespace
}  // namespace vorlane::async
