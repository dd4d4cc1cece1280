// The sticky flag under Event and StopToken, through both: a raise wakes every waiter and is never
// used up, and waits that time out as it is raised leave nothing behind.
#include "async/event.hpp"
#include "async/race.hpp"
#include "async/stop.hpp"
#include "probes.hpp"
#include "run_on.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace vorlane::async {
namespace {

namespace asio = boost::asio;
using testing::wait_until;

// One primitive seen as a flag: how to raise it, wait on it and count its waiters.
struct Flag {
    std::function<void()> raise;
    std::function<asio::awaitable<void>()> wait;
    std::function<std::size_t()> waiting;
};

Flag event_flag() {
    auto event = std::make_shared<Event>();
    return {[event] { event->set(); }, [event] { return event->wait(); },
            [event] { return event->waiting(); }};
}

Flag stop_flag() {
    auto source = std::make_shared<StopSource>();
    const StopToken token = source->token();
    return {[source] { source->request_stop(); }, [token] { return token.stopped(); },
            [token] { return token.waiting(); }};
}

struct Face {
    const char* name;
    Flag (*make)();
};
constexpr Face faces[] = {{"Event", event_flag}, {"StopToken", stop_flag}};

// Awaits `flag` `times` times in a row in a task of its own, counting each completed wait.
void spawn_waiter(Runtime& runtime, const Flag& flag, int times, std::atomic<int>& woken) {
    spawn_detached(runtime.executor(),
                   [](Flag flag, int times, std::atomic<int>& woken) -> asio::awaitable<void> {
                       for (int i = 0; i < times; ++i) {
                           co_await flag.wait();
                           ++woken;
                       }
                   }(flag, times, woken));
}

TEST(StickyFlag, ARaiseWakesEveryWaiterAndIsNeverUsedUp) {
    for (const auto& face : faces) {
        SCOPED_TRACE(face.name);
        Runtime runtime(testing::worker_threads, 1);
        const Flag flag = face.make();
        EXPECT_FALSE(testing::ends_at_once(runtime, flag.wait()));
        std::atomic<int> woken = 0;
        for (int i = 0; i < 16; ++i) {
            spawn_waiter(runtime, flag, 3, woken);
        }
        wait_until([&] { return flag.waiting() == 16; });
        flag.raise();
        // Each waiter awaits twice more after its wake-up; the raised flag serves those at once.
        wait_until([&] { return woken == 48; });
        EXPECT_TRUE(testing::ends_at_once(runtime, flag.wait()));
    }
}

// Time-outs racing a raise from another thread: each wait ends exactly once, as woken or as timed
// out, and none stays queued; once raised, every wait ends at once, a timed-out waiter's next too.
TEST(StickyFlag, TimeOutsRacingARaiseLeaveNoWaiterBehind) {
    for (const auto& face : faces) {
        SCOPED_TRACE(face.name);
        Runtime runtime(testing::worker_threads, 1);
        for (int round = 0; round < 300; ++round) {
            const Flag flag = face.make();
            std::atomic<int> woken = 0, timed_out = 0;
            for (int i = 0; i < 3; ++i) {
                spawn_detached(runtime.executor(),
                               [](Flag flag, int delay, std::atomic<int>& woken,
                                  std::atomic<int>& timed_out) -> asio::awaitable<void> {
                                   auto waited = flag.wait();
                                   auto r = co_await with_timeout(std::move(waited),
                                                                  std::chrono::microseconds(delay));
                                   ++(r.has_value() ? woken : timed_out);
                               }(flag, (round + i) % 8 * 40, woken, timed_out));
            }
            std::this_thread::sleep_for(std::chrono::microseconds(round % 6 * 50));
            flag.raise();
            wait_until([&] { return woken + timed_out == 3; });
            ASSERT_EQ(flag.waiting(), 0U) << "round " << round;
            ASSERT_TRUE(testing::ends_at_once(runtime, flag.wait())) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace vorlane::async
