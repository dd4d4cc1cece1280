#pragma once

#include "query/result_types.hpp"
#include "query/wire/backend_message.hpp"

#include <cstdint>
#include <functional>

namespace vorlane::query {

// Receives the events of one statement execution, in order. It cannot fail or stop the execution.
using ResultSink = std::function<void(ResultEvent&&)>;

// A batch goes out once it holds this many rows...
inline constexpr std::size_t kBatchRowLimit = 500;
// ...or once the text of its non-null cells reaches this many bytes.
inline constexpr std::uint64_t kBatchByteLimit = 524288;

// Gathers the data rows of one statement into batches and hands each full batch to the sink, so no
// event grows without bound and nothing is kept once sent.
class RowBatcher {
  public:
    explicit RowBatcher(const ResultSink& sink) : sink_(sink) {}

    // Appends a row (its cells copied once, into the batch's text); sends the batch when it has
    // reached either limit.
    void add_row(const wire::DataRowCells& row);
    void add_row(const Row& row);
    // Sends the pending rows, if any.
    void flush();
    // Forgets the pending rows without sending them (the statement failed).
    void discard();

    std::uint64_t rows_delivered() const { return rows_delivered_; }

  private:
    void row_added();

    const ResultSink& sink_;
    // The memory of the batches sent and dropped comes back for the next ones.
    std::shared_ptr<RowBatchPool> pool_ = RowBatchPool::create();
    RowBatch batch_ = pool_->take();
    // Rows received for this statement, counted whether or not their batch was sent.
    std::uint64_t rows_delivered_ = 0;
};

}  // namespace vorlane::query
