// The lane between a statement run and the page: events handled in order beside the run, and the
// room it reports, which holds the run's reading back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <semaphore>
#include <thread>

#include "async/runtime.hpp"
#include "ipc/query_event_lane.hpp"
#include "run_on.hpp"

namespace vorlane::ipc {
namespace {

using namespace std::chrono_literals;

// A page whose room the test opens and closes.
class GatedChannels final : public ChannelSender {
  public:
    void send(std::uint32_t, std::string_view) override {}
    bool has_room() const override {
        std::lock_guard lock(mutex_);
        return room_;
    }
    void when_room(std::function<void()> wake) override {
        {
            std::lock_guard lock(mutex_);
            if (!room_) {
                waiting_.push_back(std::move(wake));
                return;
            }
        }
        wake();
    }
    void set_room(bool room) {
        std::vector<std::function<void()>> woken;
        {
            std::lock_guard lock(mutex_);
            room_ = room;
            if (room)
                woken = std::move(waiting_);
        }
        for (auto& wake : woken)
            wake();
    }

  private:
    mutable std::mutex mutex_;
    bool room_ = true;
    std::vector<std::function<void()>> waiting_;
};

// A handler that records event indexes and can be held at its next event.
struct HeldHandler {
    std::mutex mutex;
    std::vector<std::uint64_t> handled;
    std::vector<std::thread::id> threads;
    std::shared_future<void> gate;

    explicit HeldHandler(std::shared_future<void> held) : gate(std::move(held)) {}
    QueryEventLane::Handler handler() {
        return [this](QueryEvent& event) {
            gate.wait();
            std::lock_guard lock(mutex);
            handled.push_back(std::visit([](const auto& e) { return e.index; }, event));
            threads.push_back(std::this_thread::get_id());
        };
    }
};

RowsEvent rows_of(std::uint64_t index, std::size_t cell_bytes) {
    return RowsEvent{index, {{std::string(cell_bytes, 'x')}}};
}

// Whether the future is still pending a moment after it could have completed.
template <typename T>
bool still_waiting(std::future<T>& future) {
    return future.wait_for(200ms) == std::future_status::timeout;
}

class Lane : public ::testing::Test {
  protected:
    async::Runtime runtime_{testing::worker_threads, 2};
    std::promise<void> release_;
    HeldHandler handler_{release_.get_future().share()};
    std::shared_ptr<GatedChannels> page_ = std::make_shared<GatedChannels>();

    std::shared_ptr<QueryEventLane> lane(std::size_t bound = QueryEventLane::kWaitingBytes) {
        return QueryEventLane::create(handler_.handler(), page_, runtime_.blocking_executor(),
                                      bound);
    }
    void TearDown() override { runtime_.shutdown(); }
};

TEST_F(Lane, HandlesEventsInOrderOnItsOwnThreadWhileThePusherGoesOn) {
    auto events = lane();
    // The handler is held at the first event, yet every push returns.
    for (std::uint64_t index = 0; index < 200; ++index)
        events->push(rows_of(index, 10));
    auto drained = testing::start_on(runtime_, events->drained());
    EXPECT_TRUE(still_waiting(drained));
    release_.set_value();
    ASSERT_EQ(drained.wait_for(testing::hang_limit), std::future_status::ready);
    drained.get();
    std::vector<std::uint64_t> expected(200);
    for (std::uint64_t index = 0; index < 200; ++index)
        expected[index] = index;
    EXPECT_EQ(handler_.handled, expected);
    EXPECT_NE(handler_.threads.front(), std::this_thread::get_id());
}

TEST_F(Lane, RoomWaitsWhileTooMuchWaitsToBeHandled) {
    auto events = lane(1000);
    testing::run_on(runtime_.executor(), events->room());  // nothing waits: at once
    events->push(rows_of(0, 600));
    testing::run_on(runtime_.executor(), events->room());  // below the bound
    events->push(rows_of(1, 600));
    auto room = testing::start_on(runtime_, events->room());
    EXPECT_TRUE(still_waiting(room));
    release_.set_value();
    EXPECT_EQ(room.wait_for(testing::hang_limit), std::future_status::ready);
}

TEST(LaneHold, AHeldRunGoesOnOnlyOnceHalfTheBoundIsFree) {
    async::Runtime runtime{testing::worker_threads, 2};
    // The handler takes one event per permit.
    std::counting_semaphore<> permits(0);
    std::atomic<int> handled = 0;
    auto events = QueryEventLane::create(
        [&](QueryEvent&) {
            permits.acquire();
            ++handled;
        },
        std::make_shared<GatedChannels>(), runtime.blocking_executor(), 1100);
    const std::size_t each = estimated_text(rows_of(0, 400));
    ASSERT_GT(3 * each, 1100u);      // three events hold the run back,
    ASSERT_LT(2 * each, 1100u);      // two are within the bound but more than half of it,
    ASSERT_GT(2 * each, 1100u / 2);  // and one leaves half of it free
    ASSERT_LE(each, 1100u / 2);
    for (std::uint64_t index = 0; index < 3; ++index)
        events->push(rows_of(index, 400));
    auto room = testing::start_on(runtime, events->room());
    EXPECT_TRUE(still_waiting(room));
    for (int taken = 1; taken <= 2; ++taken) {
        permits.release();
        for (auto waited = 0ms; handled < taken && waited < testing::hang_limit; waited += 1ms)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(handled, taken);
        if (taken == 1) {
            EXPECT_TRUE(still_waiting(room));  // within the bound, but not yet half free
        }
    }
    EXPECT_EQ(room.wait_for(testing::hang_limit), std::future_status::ready);
    permits.release();
    testing::run_on(runtime.executor(), events->drained());
    runtime.shutdown();
}

TEST_F(Lane, RoomWaitsWhileThePageHasNone) {
    release_.set_value();
    auto events = lane();
    page_->set_room(false);
    events->push(rows_of(0, 10));
    auto room = testing::start_on(runtime_, events->room());
    EXPECT_TRUE(still_waiting(room));
    // Handling more events does not open the page.
    events->push(rows_of(1, 10));
    testing::run_on(runtime_.executor(), events->drained());
    EXPECT_TRUE(still_waiting(room));
    page_->set_room(true);
    EXPECT_EQ(room.wait_for(testing::hang_limit), std::future_status::ready);
    // The page stays open: later waits end at once.
    testing::run_on(runtime_.executor(), events->room());
}

TEST(QueryEventText, EstimatesRowsByTheirCellsAndOtherEventsByTheirTexts) {
    const RowsEvent rows{0, {{std::string("abc"), std::nullopt}, {std::string(1000, 'x')}}};
    EXPECT_GE(estimated_text(rows), 1003u);
    EXPECT_LT(estimated_text(rows), 1200u);
    EXPECT_GE(estimated_text(StatementStarted{0, 1, std::string(5000, 's')}), 5000u);
    EXPECT_LT(estimated_text(StatementFinished{0, 1, 1}), 200u);
}

}  // namespace
}  // namespace vorlane::ipc
