/*
 * Drives a one-shot channel through its two ends, which `oneshot` hands out as a pair. A receive
 * runs on the runtime while the test thread sends or drops the sender, so both orders of the two
 * events are covered. The other tests check what `send` returns, and that a timed-out receive
 * leaves the receiver usable.
 */
#include "async/oneshot.hpp"
#include "async/race.hpp"
#include "run_on.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vorlane::async {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::run_on;

using Received = vorlane::Result<std::unique_ptr<std::string>, RecvError>;

asio::awaitable<Received> receive(OneshotReceiver<std::unique_ptr<std::string>>& receiver) {
    co_return co_await receiver.receive();
}

TEST(Oneshot, DeliversTheValueOrReportsADroppedSender) {
    enum class Sender { sends_before, sends_later, dropped_before, dropped_later };
    Runtime runtime(testing::worker_threads, 1);
    for (auto how : {Sender::sends_before, Sender::sends_later, Sender::dropped_before,
                     Sender::dropped_later}) {
        SCOPED_TRACE(static_cast<int>(how));
        auto [sender, receiver] = oneshot<std::unique_ptr<std::string>>();
        // The closure takes the sender over, so `act` holds the only usable one. Moving it on into
        // `released` destroys it at the end of that block, which is what the receiver sees as a
        // drop.
        auto act = [&, s = std::move(sender)]() mutable {
            if (how == Sender::sends_before || how == Sender::sends_later) {
                EXPECT_TRUE(s.send(std::make_unique<std::string>("decline")));
            } else {
                auto released = std::move(s);
            }
        };
        bool before = how == Sender::sends_before || how == Sender::dropped_before;
        if (before) {
            act();
        }
        // `run_on` blocks its thread until the receive ends, so it needs a thread of its own: in
        // the later cases this one still has to act.
        auto pending =
            std::async(std::launch::async, [&] { return run_on(runtime, receive(receiver)); });
        if (!before) {
            // Gives the receive time to start waiting. The expected result is the same if it has
            // not.
            std::this_thread::sleep_for(2ms);
            act();
        }
        auto got = pending.get();
        if (how == Sender::sends_before || how == Sender::sends_later) {
            ASSERT_TRUE(got);
            EXPECT_EQ(**got, "decline");
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error(), RecvError::sender_dropped);
        }
    }
}

TEST(Oneshot, SendReportsWhetherTheReceiverWasStillThere) {
    auto first = oneshot<int>();
    EXPECT_FALSE(first.sender.receiver_gone());
    EXPECT_TRUE(first.sender.send(1));
    EXPECT_FALSE(first.sender.send(2)) << "a spent sender delivers nothing";

    auto second = oneshot<int>();
    { auto gone = std::move(second.receiver); }
    EXPECT_TRUE(second.sender.receiver_gone());
    EXPECT_FALSE(second.sender.send(1));
}

TEST(Oneshot, ACancelledReceiveLeavesTheValueForTheNextOne) {
    Runtime runtime(testing::worker_threads, 1);
    auto [sender, receiver] = oneshot<int>();
    auto first = run_on(runtime, [](OneshotReceiver<int>& r) -> asio::awaitable<bool> {
        auto result = co_await with_timeout(r.receive(), 10ms);
        co_return result.has_value();
    }(receiver));
    EXPECT_FALSE(first);
    EXPECT_TRUE(sender.send(42));
    // Takes the receiver by reference, like the first lambda, so the same one serves both calls.
    auto second = run_on(runtime, [](OneshotReceiver<int>& r) -> asio::awaitable<int> {
        auto got = co_await r.receive();
        co_return got ? *got : -1;
    }(receiver));
    EXPECT_EQ(second, 42);
}

}  // namespace
}  // namespace vorlane::async
