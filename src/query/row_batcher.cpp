#include "query/row_batcher.hpp"

#include <algorithm>

namespace vorlane::query {

void RowBatcher::add_row(const wire::DataRowCells& row) {
    batch_.begin_row();
    row.each([this](std::optional<std::string_view> cell) { batch_.add_cell(cell); });
    row_added();
}

void RowBatcher::add_row(const Row& row) {
    batch_.add_row(row);
    row_added();
}

void RowBatcher::row_added() {
    ++rows_delivered_;
    if (batch_.size() >= kBatchRowLimit || batch_.text_bytes() >= kBatchByteLimit)
        flush();
}

void RowBatcher::flush() {
    if (batch_.empty())
        return;
    RowBatch next = pool_->take();
    // The next batch is most likely shaped like this one: room for it up front saves regrowing.
    const std::size_t cells_per_row = batch_.cell_count(0);
    next.reserve(kBatchRowLimit, kBatchRowLimit * cells_per_row,
                 std::min<std::uint64_t>(batch_.text_bytes(), kBatchByteLimit));
    std::swap(next, batch_);
    sink_(ResultRows{std::move(next)});
}

void RowBatcher::discard() {
    batch_.clear();
}

}  // namespace vorlane::query
