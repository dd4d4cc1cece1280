#include "query/row_batcher.hpp"

namespace vorlane::query {

void RowBatcher::add_row(Row row) {
    for (const Cell& cell : row) {
        if (cell)
            batch_bytes_ += cell->size();
    }
    batch_.push_back(std::move(row));
    ++rows_delivered_;
    if (batch_.size() >= kBatchRowLimit || batch_bytes_ >= kBatchByteLimit)
        flush();
}

void RowBatcher::flush() {
    if (batch_.empty())
        return;
    std::vector<Row> full;
    full.reserve(kBatchRowLimit);
    full.swap(batch_);
    batch_bytes_ = 0;
    sink_(ResultRows{std::move(full)});
}

void RowBatcher::discard() {
    batch_.clear();
    batch_bytes_ = 0;
}

}  // namespace vorlane::query
