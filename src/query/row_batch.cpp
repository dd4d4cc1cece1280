/*
 * Stores rows as spans into one shared text buffer, and recycles that memory through a pool. A
 * batch from take() hands its buffers to give() when destroyed, and a later take() may reuse them.
 * Spares must be stored cleared, because take() passes them on as they are.
 */
#include "query/row_batch.hpp"

namespace vorlane::query {

RowBatch::~RowBatch() {
    // A moved-from batch has a null pool_, so only the batch now holding the buffers returns them.
    if (pool_ && text_.capacity() + cells_.capacity() + row_starts_.capacity() != 0)
        pool_->give({std::move(text_), std::move(cells_), std::move(row_starts_)});
}

RowBatch RowBatchPool::take() {
    RowBatch batch;
    batch.pool_ = shared_from_this();
    std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
        Memory& memory = spare_.back();
        batch.text_ = std::move(memory.text);
        batch.cells_ = std::move(memory.cells);
        batch.row_starts_ = std::move(memory.row_starts);
        spare_.pop_back();
    }
    return batch;
}

void RowBatchPool::give(Memory memory) {
    // clear() keeps the capacity, which is what makes a spare worth keeping.
    memory.text.clear();
    memory.cells.clear();
    memory.row_starts.clear();
    std::lock_guard lock(mutex_);
    if (spare_.size() < kSpare)
        spare_.push_back(std::move(memory));
}

void RowBatch::add_row(const Row& row) {
    begin_row();
    for (const Cell& cell : row)
        add_cell(cell ? std::optional<std::string_view>(*cell) : std::nullopt);
}

void RowBatch::reserve(std::size_t rows, std::size_t cells, std::size_t text_bytes) {
    row_starts_.reserve(rows);
    cells_.reserve(cells);
    text_.reserve(text_bytes);
}

void RowBatch::clear() {
    text_.clear();
    cells_.clear();
    row_starts_.clear();
}

Row RowBatch::row(std::size_t index) const {
    Row copied;
    const std::size_t count = cell_count(index);
    copied.reserve(count);
    for (std::size_t column = 0; column < count; ++column) {
        const auto text = cell(index, column);
        // Null and empty text stay distinct: {"ab", null, ""} is stored as text "ab" with lengths
        // 2, kNull and 0.
        copied.emplace_back(text ? Cell(std::in_place, *text) : std::nullopt);
    }
    return copied;
}

std::vector<Row> RowBatch::to_rows() const {
    std::vector<Row> rows;
    rows.reserve(size());
    for (std::size_t index = 0; index < size(); ++index)
        rows.push_back(row(index));
    return rows;
}

}  // namespace vorlane::query
