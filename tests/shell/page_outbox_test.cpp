// The ordered outbox of native -> page messages: delivery order, the room it reports to producers
// that can wait, and pages that go away.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/page_outbox.hpp"

namespace vorlane::shell {
namespace {

// A main loop that runs posted work only when told to, and a page that confirms batches later.
struct ManualLoop {
    std::vector<std::function<void()>> posted;
    std::vector<std::vector<std::string>> batches;
    std::vector<std::function<void()>> confirmations;

    std::shared_ptr<PageOutbox> outbox(std::size_t room = PageOutbox::kDefaultRoomBytes) {
        return PageOutbox::create(
            [this](std::function<void()> work) { posted.push_back(std::move(work)); },
            [this](std::vector<std::string> batch, std::function<void()> done) {
                batches.push_back(std::move(batch));
                confirmations.push_back(std::move(done));
            },
            room);
    }
    void run_posted() {
        auto work = std::move(posted);
        posted.clear();
        for (auto& w : work)
            w();
    }
};

TEST(PageOutbox, DeliversInPushOrderWithAFewLargeBatchesAtATime) {
    ManualLoop loop;
    auto outbox = loop.outbox();
    outbox->push("a");
    outbox->push("b");
    EXPECT_EQ(loop.posted.size(), 1u);  // one drain for several pushes
    loop.run_posted();
    ASSERT_EQ(loop.batches.size(), 1u);
    EXPECT_EQ(loop.batches[0], (std::vector<std::string>{"a", "b"}));

    // With a batch at the page, a little more text waits for it to be taken.
    outbox->push("c");
    loop.run_posted();
    EXPECT_EQ(loop.batches.size(), 1u);
    outbox->push("d");
    loop.confirmations[0]();
    ASSERT_EQ(loop.batches.size(), 2u);
    EXPECT_EQ(loop.batches[1], (std::vector<std::string>{"c", "d"}));
    loop.confirmations[1]();

    // Enough text goes at once, up to the number of batches the page may hold.
    const std::string large(PageOutbox::kFurtherBatchBytes, 'x');
    for (std::size_t sent = 1; sent < PageOutbox::kMaxInFlight + 2; ++sent) {
        outbox->push(large + std::to_string(sent));
        loop.run_posted();
    }
    ASSERT_EQ(loop.batches.size(), 2 + PageOutbox::kMaxInFlight);
    for (std::size_t at = 2; at < loop.batches.size(); ++at)
        EXPECT_EQ(loop.batches[at], (std::vector<std::string>{large + std::to_string(at - 1)}));
    // Confirmed out of order, each counts once; what waited goes with the first free place.
    loop.confirmations[3]();
    ASSERT_EQ(loop.batches.size(), 3 + PageOutbox::kMaxInFlight);
    EXPECT_EQ(loop.batches.back(),
              (std::vector<std::string>{large + std::to_string(PageOutbox::kMaxInFlight + 1)}));
    loop.confirmations[3]();
    for (std::size_t at = 2; at < loop.confirmations.size(); ++at)
        loop.confirmations[at]();
    EXPECT_EQ(outbox->queued_bytes(), 0u);
}

TEST(PageOutbox, TheTextsOfDeliveredMessagesAreWrittenAgain) {
    ManualLoop loop;
    auto outbox = loop.outbox();
    EXPECT_EQ(outbox->spare_text().capacity(), std::string().capacity());
    std::string large(64 * 1024, 'x');
    const char* const memory = large.data();
    outbox->recycle(std::move(large));
    outbox->recycle(std::string("small"));  // not worth keeping
    std::string reused = outbox->spare_text();
    EXPECT_TRUE(reused.empty());
    EXPECT_EQ(reused.data(), memory);
    EXPECT_EQ(outbox->spare_text().capacity(), std::string().capacity());
}

TEST(PageOutbox, HasNoRoomUntilThePageHasTakenItsText) {
    ManualLoop loop;
    auto outbox = loop.outbox(10);
    int woken = 0;
    outbox->when_room([&] { ++woken; });
    EXPECT_EQ(woken, 1);  // room now: at once

    outbox->push("12345");
    EXPECT_TRUE(outbox->has_room());
    outbox->push("67890");
    EXPECT_FALSE(outbox->has_room());
    outbox->when_room([&] { ++woken; });
    outbox->when_room([&] { ++woken; });
    EXPECT_EQ(woken, 1);

    // Handed to the page but not yet taken: still counted.
    loop.run_posted();
    ASSERT_EQ(loop.batches.size(), 1u);
    EXPECT_FALSE(outbox->has_room());
    EXPECT_EQ(outbox->queued_bytes(), 10u);
    EXPECT_EQ(woken, 1);

    loop.confirmations[0]();
    EXPECT_TRUE(outbox->has_room());
    EXPECT_EQ(outbox->queued_bytes(), 0u);
    EXPECT_EQ(woken, 3);      // each waiter once
    loop.confirmations[0]();  // a repeated confirmation changes nothing
    EXPECT_EQ(outbox->queued_bytes(), 0u);
}

TEST(PageOutbox, AReplacedPageIsOwedNothingAndHoldsNobody) {
    ManualLoop loop;
    auto outbox = loop.outbox(8);
    const auto old_page = outbox->current_page();
    outbox->push("reply-1", old_page);
    loop.run_posted();  // with the page, never confirmed
    outbox->push("rows-2", old_page);
    outbox->push("status", PageOutbox::kAnyPage);
    EXPECT_FALSE(outbox->has_room());
    bool woken = false;
    outbox->when_room([&] { woken = true; });

    outbox->page_replaced();
    EXPECT_TRUE(woken);
    EXPECT_NE(outbox->current_page(), old_page);
    EXPECT_EQ(outbox->queued_bytes(), 6u);  // the broadcast stays
    outbox->push("late-3", old_page);       // an answer to the old page: dropped at once
    EXPECT_EQ(outbox->queued_bytes(), 6u);

    // The new page is not kept waiting for the old page's confirmation.
    outbox->push("hello", outbox->current_page());
    loop.run_posted();
    ASSERT_EQ(loop.batches.size(), 2u);
    EXPECT_EQ(loop.batches[1], (std::vector<std::string>{"status", "hello"}));
    loop.confirmations[0]();  // the old page's late confirmation counts for nothing
    EXPECT_EQ(outbox->queued_bytes(), 11u);
    loop.run_posted();
    EXPECT_EQ(loop.batches.size(), 2u);
    loop.confirmations[1]();
    EXPECT_EQ(outbox->queued_bytes(), 0u);
}

TEST(PageOutbox, AClosedWindowDropsEverythingAndAlwaysHasRoom) {
    ManualLoop loop;
    auto outbox = loop.outbox(4);
    outbox->push("abcdef", outbox->current_page());
    bool woken = false;
    outbox->when_room([&] { woken = true; });
    outbox->close();
    EXPECT_TRUE(woken);
    EXPECT_TRUE(outbox->has_room());
    outbox->push("more than the room", PageOutbox::kAnyPage);
    EXPECT_EQ(outbox->queued_bytes(), 0u);
    loop.run_posted();
    EXPECT_TRUE(loop.batches.empty());
}

}  // namespace
}  // namespace vorlane::shell
