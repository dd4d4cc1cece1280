#include "async/detail/park_service.hpp"
#include "async/notify.hpp"
#include "async/oneshot.hpp"
#include "async/race.hpp"
#include "run_on.hpp"

#include <gtest/gtest.h>

#include <boost/asio/execution/context.hpp>
#include <boost/asio/query.hpp>

#include <future>
#include <vector>

namespace vorlane::async {
namespace {

namespace asio = boost::asio;
using testing::start_on;
using testing::wait_until;

asio::awaitable<bool> received(OneshotReceiver<int> receiver) {
    auto value = co_await receiver.receive();
    co_return static_cast<bool>(value);
}

// A context remembers the primitives its coroutines are parked on only while they are: what it
// remembered after the waits had ended kept every primitive's memory for good.
TEST(ParkRegistry, ForgetsAPrimitiveOnceNoTaskWaitsOnItAnyMore) {
    enum class End { sent, sender_dropped, cancelled };
    constexpr int kWaits = 200;
    for (auto end : {End::sent, End::sender_dropped, End::cancelled}) {
        SCOPED_TRACE(static_cast<int>(end));
        Runtime runtime(testing::worker_threads, 1);
        auto& context = asio::query(runtime.executor(), asio::execution::context);
        std::vector<OneshotSender<int>> senders;
        std::vector<std::future<bool>> waits;
        Notify give_up;
        for (int i = 0; i < kWaits; ++i) {
            auto [sender, receiver] = oneshot<int>();
            senders.push_back(std::move(sender));
            waits.push_back(start_on(
                runtime,
                [](OneshotReceiver<int> receiver, Notify& give_up) -> asio::awaitable<bool> {
                    auto race =
                        co_await first_of(received(std::move(receiver)), give_up.notified());
                    co_return race.index() == 0 && std::get<0>(race);
                }(std::move(receiver), give_up)));
        }
        // Each task waits on its own one-shot and its race's end, and all on the notification.
        wait_until([&] { return detail::parked_states(context) == 2 * kWaits + 1; });
        if (end == End::sent)
            for (auto& sender : senders)
                sender.send(1);
        if (end == End::sender_dropped)
            senders.clear();
        if (end == End::cancelled)
            give_up.notify_waiters();
        for (auto& wait : waits)
            EXPECT_EQ(wait.get(), end == End::sent);
        EXPECT_EQ(detail::parked_states(context), 0u);
    }
}

}  // namespace
}  // namespace vorlane::async
