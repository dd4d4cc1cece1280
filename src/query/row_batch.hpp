#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::query {

// A cell as the simple query protocol delivers it: text, or null.
using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

// A batch of rows whose cells are slices of one text buffer rather than a string each, so a row
// costs one copy of its bytes and no allocation of its own. Rows of one batch may come from
// results with different columns, so each row knows its own cells.
class RowBatchPool;

class RowBatch {
  public:
    RowBatch() = default;
    RowBatch(const RowBatch&) = default;
    RowBatch(RowBatch&&) noexcept = default;
    RowBatch& operator=(const RowBatch&) = default;
    RowBatch& operator=(RowBatch&&) noexcept = default;
    // A batch made from a pool gives its memory back to it.
    ~RowBatch();
    // A batch of copies of `rows`, for callers that write rows out by hand.
    RowBatch(std::initializer_list<Row> rows) {
        for (const Row& row : rows)
            add_row(row);
    }

    std::size_t size() const { return row_starts_.size(); }
    bool empty() const { return row_starts_.empty(); }
    // Bytes of the non-null cells' text.
    std::uint64_t text_bytes() const { return text_.size(); }

    std::size_t cell_count(std::size_t row) const {
        return (row + 1 < row_starts_.size() ? row_starts_[row + 1] : cells_.size()) -
               row_starts_[row];
    }
    // The cell's text, or nothing for null. Valid while the batch lives unchanged.
    std::optional<std::string_view> cell(std::size_t row, std::size_t column) const {
        const CellSpan& span = cells_[row_starts_[row] + column];
        if (span.length == kNull)
            return std::nullopt;
        return std::string_view(text_.data() + span.offset, span.length);
    }

    // Building: a row is its cells added after begin_row.
    void begin_row() { row_starts_.push_back(cells_.size()); }
    void add_cell(std::optional<std::string_view> cell) {
        if (!cell) {
            cells_.push_back({0, kNull});
            return;
        }
        cells_.push_back({text_.size(), cell->size()});
        text_.append(*cell);
    }
    void add_row(const Row& row);

    // Room for about this many rows and bytes without growing.
    void reserve(std::size_t rows, std::size_t cells, std::size_t text_bytes);
    // Empties the batch and keeps its memory.
    void clear();

    // Copies out, for callers that keep rows on their own.
    Row row(std::size_t index) const;
    std::vector<Row> to_rows() const;

  private:
    friend class RowBatchPool;
    static constexpr std::size_t kNull = std::numeric_limits<std::size_t>::max();
    struct CellSpan {
        std::size_t offset;
        std::size_t length;  // kNull for null
    };

    std::string text_;
    std::vector<CellSpan> cells_;
    // Index in cells_ of each row's first cell.
    std::vector<std::size_t> row_starts_;
    std::shared_ptr<RowBatchPool> pool_;  // where the memory goes back to; none for most batches
};

// The memory of batches that have been handed on and dropped, for the next batches of the same
// result: a result of a million rows then reuses a few blocks instead of mapping and faulting in
// fresh ones for every batch. Thread-safe: batches are dropped on another thread than they are
// made on. Keeps a few spare blocks; the rest go back to the system.
class RowBatchPool : public std::enable_shared_from_this<RowBatchPool> {
  public:
    static std::shared_ptr<RowBatchPool> create() {
        return std::shared_ptr<RowBatchPool>(new RowBatchPool);
    }

    // An empty batch that gives its memory back here when dropped, with the memory of one dropped
    // before when there is one.
    RowBatch take();

  private:
    friend class RowBatch;
    struct Memory {
        std::string text;
        std::vector<RowBatch::CellSpan> cells;
        std::vector<std::size_t> row_starts;
    };
    static constexpr std::size_t kSpare = 4;

    RowBatchPool() = default;
    void give(Memory memory);

    std::mutex mutex_;
    std::vector<Memory> spare_;  // guarded by mutex_
};

}  // namespace vorlane::query
