#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::ipc {

// Compact JSON written straight into one string that the caller keeps and reuses, so writing a
// message allocates nothing once the string has grown to the usual size.
class JsonTextWriter {
  public:
    // How characters beyond ASCII are written.
    enum class Beyond : std::uint8_t {
        utf8,     // as they are
        escaped,  // as \uXXXX (a surrogate pair beyond U+FFFF), so the whole text is ASCII
    };

    explicit JsonTextWriter(std::string& out, Beyond beyond = Beyond::utf8)
        : out_(out), beyond_(beyond) {}

    void raw(std::string_view text) { out_.append(text); }
    void number(std::uint64_t value);
    void boolean(bool value) { out_.append(value ? "true" : "false"); }
    void null() { out_.append("null"); }
    // A JSON string: quotation mark, reverse solidus and control characters escaped (the short
    // forms where JSON has them), other text copied in runs; bytes that are not valid UTF-8
    // become U+FFFD (escaped or not as the rest).
    void string(std::string_view text);
    // A string, or null when there is none.
    void optional_string(const std::optional<std::string>& text);
    // An array of strings.
    void string_list(const std::vector<std::string>& texts);
    // Rows of text cells, [[cell, ...], ...], each a string or null: `row_count` rows, a row's
    // cell count from `cells_in(row)`, each cell an optional text from `cell_at(row, column)`.
    template <typename CellsIn, typename CellAt>
    void rows(std::size_t row_count, CellsIn cells_in, CellAt cell_at) {
        raw("[");
        for (std::size_t row = 0; row < row_count; ++row) {
            raw(row == 0 ? "[" : ",[");
            const std::size_t cells = cells_in(row);
            for (std::size_t column = 0; column < cells; ++column) {
                if (column != 0)
                    raw(",");
                const auto& cell = cell_at(row, column);
                if (cell)
                    string(*cell);
                else
                    null();
            }
            raw("]");
        }
        raw("]");
    }
    // "key": — with the comma first unless `first`.
    void key(std::string_view name, bool first = false);

  private:
    // Writes the well-formed sequence of `length` bytes at `at` as the writer's mode asks.
    void beyond_ascii(const char* at, std::size_t length);

    std::string& out_;
    Beyond beyond_;
};

}  // namespace vorlane::ipc
