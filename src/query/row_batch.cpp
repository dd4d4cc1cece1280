#include "query/row_batch.hpp"

namespace vorlane::query {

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
