/*
 * Carries an unfinished line over from one feed() to the next and hands each completed one to the
 * sink after a UTF-8 check, so a character split between two reads is judged whole.
 */
#include "agent/acp/line_framer.hpp"

#include "core/text.hpp"

namespace vorlane::agent::acp {

std::optional<FramingFault> LineFramer::feed(std::string_view bytes, const Sink& sink) {
    while (!fault_ && !bytes.empty()) {
        const auto end = bytes.find('\n');
        const auto piece = bytes.substr(0, end);
        // Tested before the append, with the line feed not counted: under a cap of 4, "abcd"
        // passes and a fifth byte is a fault.
        if (line_.size() + piece.size() > cap_) {
            fault_ = FramingFault::LineTooLong;
            break;
        }
        line_.append(piece);
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
        fault_ = emit(sink);
    }
    return fault_;
}

std::optional<FramingFault> LineFramer::finish(const Sink& sink) {
    if (!fault_ && !line_.empty())
        fault_ = emit(sink);
    return fault_;
}

std::optional<FramingFault> LineFramer::emit(const Sink& sink) {
    std::string line;
    line.swap(line_);
    if (!core::is_valid_utf8(line))
        return FramingFault::NotUtf8;
    sink(line);
    return std::nullopt;
}

}  // namespace vorlane::agent::acp
