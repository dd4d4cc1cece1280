#pragma once

#include "query/result_types.hpp"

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

    // Appends a row; sends the batch when it has reached either limit.
    void add_row(Row row);
    // Sends the pending rows, if any.
    void flush();
    // Forgets the pending rows without sending them (the statement failed).
    void discard();

    std::uint64_t rows_delivered() const { return rows_delivered_; }

  private:
    const ResultSink& sink_;
    std::vector<Row> batch_;
    // UTF-8 bytes of the non-null cells in batch_.
    std::uint64_t batch_bytes_ = 0;
    // Rows received for this statement, counted whether or not their batch was sent.
    std::uint64_t rows_delivered_ = 0;
};

}  // namespace vorlane::query
