/*
 * Assembles lines from byte chunks of any size: line_ and its two flags persist between feed
 * calls, so a line may span several chunks until emit hands it over and resets them.
 */
#include "platform/line_splitter.hpp"

#include "core/text.hpp"

#include <algorithm>

namespace vorlane::platform {

void LineSplitter::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto feed_at = bytes.find('\n');
        const auto piece = bytes.substr(0, feed_at);
        if (!piece.empty())
            pending_ = true;
        const auto room = cap_ - std::min(cap_, line_.size());
        if (piece.size() > room)
            truncated_ = true;
        line_.append(piece.substr(0, std::min(room, piece.size())));
        if (feed_at == std::string_view::npos)
            return;
        emit(true);
        bytes.remove_prefix(feed_at + 1);
    }
}

void LineSplitter::finish() {
    if (pending_)
        emit(false);
}

// With a cap of 4, "abc\r\n" gives "abc", while "abc\rxyz\n" is cut to "abc\r" and keeps that
// carriage return, which did not stand before the line feed.
void LineSplitter::emit(bool drop_carriage_return) {
    // A cut line has already lost its real last byte.
    if (drop_carriage_return && !truncated_ && !line_.empty() && line_.back() == '\r') {
        line_.pop_back();
    }
    sink_(core::to_valid_utf8(line_));
    line_.clear();
    pending_ = false;
    truncated_ = false;
}

}  // namespace vorlane::platform
