/*
 * Checks how rows are gathered into batches for a sink, and how a pool reuses the memory of a
 * dropped batch. The batcher tests push rows in, end with a flush, and compare what an
 * EventRecorder behind the sink noted. The pool test needs no sink: it compares buffer addresses.
 */
#include "query/row_batcher.hpp"
#include "support/event_recorder.hpp"

#include <gtest/gtest.h>

namespace vorlane::query {
namespace {

using Events = std::vector<std::string>;

Row cells(std::initializer_list<std::size_t> sizes) {
    Row row;
    for (std::size_t size : sizes)
        row.emplace_back(std::string(size, 'x'));
    return row;
}

TEST(RowBatcher, SendsAtTheRowLimitOrTheByteLimit) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        Events events;  // after the final flush
    };
    std::vector<Row> many(1200, cells({3}));
    // The byte limit is tested after a row is added, so the row that reaches it still goes with
    // the batch: 300000 + 300000 passes 524288 and leaves two rows together. 1 + 262144 + 262143
    // is exactly 524288 and goes at once, while 524287 waits for one more byte.
    const Case cases[] = {
        {"1200 small rows", many, {"rows 500", "rows 500", "rows 200"}},
        {"300000-byte cells go two to a batch",
         {cells({300000}), cells({300000}), cells({300000})},
         {"rows 2", "rows 1"}},
        {"one 600000-byte row alone", {cells({600000}), cells({1})}, {"rows 1", "rows 1"}},
        {"exactly 524288 bytes over two cells goes at once",
         {cells({1}), cells({262144, 262143}), cells({5})},
         {"rows 2", "rows 1"}},
        {"524287 bytes waits", {cells({524287}), cells({1})}, {"rows 2"}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        testing::EventRecorder recorder;
        const ResultSink sink = recorder.sink();
        RowBatcher batcher(sink);
        for (const Row& row : c.rows)
            batcher.add_row(row);
        batcher.flush();
        EXPECT_EQ(recorder.events, c.events) << c.name;
        EXPECT_EQ(batcher.rows_delivered(), c.rows.size()) << c.name;
    }
}

TEST(RowBatcher, NullsCountNothingAndDiscardDropsThePendingRows) {
    testing::EventRecorder recorder;
    const ResultSink sink = recorder.sink();
    RowBatcher batcher(sink);
    // Ten nulls and 524287 bytes stay one byte short of the limit, so counting even one byte for a
    // null would send the batch early.
    Row mostly_null(10, std::nullopt);
    mostly_null.emplace_back(std::string(524287, 'x'));
    batcher.add_row(mostly_null);
    batcher.add_row(Row{std::nullopt, std::string()});
    EXPECT_TRUE(recorder.events.empty());
    batcher.discard();
    batcher.add_row(Row{std::string("a")});
    batcher.flush();
    ASSERT_EQ(recorder.batches.size(), 1u);
    EXPECT_EQ(recorder.batches[0], (std::vector<Row>{Row{std::string("a")}}));
    // The count takes in the two discarded rows as well as the one sent.
    EXPECT_EQ(batcher.rows_delivered(), 3u);
}

TEST(RowBatchPool, ADroppedBatchLendsItsMemoryToTheNextOneTaken) {
    auto pool = RowBatchPool::create();
    const char* memory = nullptr;
    {
        RowBatch sent = pool->take();
        sent.add_row(Row{std::string(1000, 'x'), std::nullopt});
        memory = sent.cell(0, 0)->data();
        RowBatch moved = std::move(sent);  // the batch handed on, then dropped
    }
    RowBatch next = pool->take();
    EXPECT_TRUE(next.empty());
    next.add_row(Row{std::string(10, 'y')});  // short enough to live inside a string of its own
    EXPECT_EQ(next.cell(0, 0)->data(), memory);
    // The earlier row had two cells, so a count of one shows that none of its layout is left.
    EXPECT_EQ(next.cell_count(0), 1u);
}

}  // namespace
}  // namespace vorlane::query
