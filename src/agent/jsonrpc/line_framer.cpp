/*
 * Collects bytes in line_ across calls until a line feed arrives, then emit trims, checks and
 * hands over the line; the first fault is kept and stops feed and finish alike.
 */
#include "agent/jsonrpc/line_framer.hpp"

#include "core/text.hpp"
#include "core/white_space.hpp"

namespace vorlane::agent::jsonrpc {

std::optional<FramingFault> LineFramer::feed(std::string_view bytes,
                                             std::vector<std::string>& lines) {
    while (!fault_ && !bytes.empty()) {
        const auto end = bytes.find('\n');
        const auto piece = bytes.substr(0, end);
        // Tested before appending, so line_ never passes the cap: with a cap of 10, 8 bytes held
        // and 3 more make 11 and fault. A carriage return counts too.
        if (line_.size() + piece.size() > options_.max_line_bytes) {
            fault_ = FramingFault::LineTooLong;
            line_ = std::string();  // its memory too
            break;
        }
        line_.append(piece);
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
        emit(lines);
    }
    return fault_;
}

std::optional<FramingFault> LineFramer::finish(std::vector<std::string>& lines) {
    if (!fault_)
        emit(lines);
    return fault_;
}

void LineFramer::emit(std::vector<std::string>& lines) {
    std::string line;
    // Leaves line_ empty for the next line, even when this one is skipped.
    line.swap(line_);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (core::is_blank(line))
        return;
    if (core::is_valid_utf8(line)) {
        lines.push_back(std::move(line));
    } else if (options_.utf8 == Utf8Policy::Replace) {
        lines.push_back(core::to_valid_utf8(line));
    } else {
        fault_ = FramingFault::NotUtf8;
    }
}

}  // namespace vorlane::agent::jsonrpc
