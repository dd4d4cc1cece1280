#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::query::wire {

// One whole message from the server: its type byte and its body (after the length).
struct Frame {
    char type = 0;
    std::string_view body;
};

enum class FrameStatus {
    frame,      // a whole message is at the front
    need_more,  // its end has not arrived yet
    malformed,  // the length cannot be right; the stream cannot be followed further
};

// Looks for one whole message at the front of `bytes`. On `frame`, fills `frame` and `size` (the
// bytes it takes, header included).
FrameStatus next_frame(std::string_view bytes, Frame& frame, std::size_t& size);

// The fields of an ErrorResponse or NoticeResponse that are kept.
struct ServerReport {
    std::string severity;               // "S", as the server sent it (localised)
    std::string code;                   // "C", the SQLSTATE
    std::string message;                // "M"
    std::optional<std::string> detail;  // "D"
};

// Readers of message bodies; nothing when the body does not have the message's form.
std::optional<ServerReport> read_server_report(std::string_view body);
std::optional<std::vector<std::string>> read_row_description(std::string_view body);
std::optional<std::int32_t> read_authentication(std::string_view body);
std::optional<char> read_ready_for_query(std::string_view body);

// A DataRow's cells, walked without copying. `column_count` of a well-formed row; each cell is a
// view into the body, or nothing for null.
class DataRowCells {
  public:
    // Nothing when the body is not a well-formed DataRow.
    static std::optional<DataRowCells> read(std::string_view body);

    std::size_t column_count() const { return count_; }

    // Calls `cell(std::optional<std::string_view>)` for each cell, first to last.
    template <typename Visit>
    void each(Visit&& cell) const;

  private:
    DataRowCells(std::string_view cells, std::size_t count) : cells_(cells), count_(count) {}

    std::string_view cells_;  // the body after the column count, checked by read()
    std::size_t count_;
};

inline std::int32_t read_int32(const char* at) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    return static_cast<std::int32_t>((std::uint32_t{bytes[0]} << 24) |
                                     (std::uint32_t{bytes[1]} << 16) |
                                     (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]});
}

template <typename Visit>
void DataRowCells::each(Visit&& cell) const {
    const char* at = cells_.data();
    for (std::size_t column = 0; column < count_; ++column) {
        const std::int32_t length = read_int32(at);
        at += 4;
        if (length < 0) {
            cell(std::optional<std::string_view>());
        } else {
            cell(std::optional<std::string_view>(std::string_view(at, length)));
            at += length;
        }
    }
}

}  // namespace vorlane::query::wire
