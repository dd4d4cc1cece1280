/*
 * Assembles lines from chunks that may be cut anywhere, keeping the unfinished line between calls.
 */
#include "agent/mcp/line_framer.hpp"

#include "core/white_space.hpp"

namespace vorlane::agent::mcp {

void LineFramer::feed(std::string_view bytes, std::vector<std::string>& lines) {
    while (!overflowed_ && !bytes.empty()) {
        const auto end = bytes.find('\n');
        const auto piece = bytes.substr(0, end);
        // Checked before appending, so the partial line never outgrows the cap: with a cap of 4,
        // "abc" followed by "de" overflows.
        if (partial_.size() + piece.size() > cap_) {
            overflowed_ = true;
            partial_.clear();
            return;
        }
        partial_.append(piece);
        if (end == std::string_view::npos)
            return;
        bytes.remove_prefix(end + 1);
        if (!partial_.empty() && partial_.back() == '\r')
            partial_.pop_back();
        if (!core::is_blank(partial_))
            lines.push_back(std::move(partial_));
        partial_.clear();
    }
}

}  // namespace vorlane::agent::mcp
