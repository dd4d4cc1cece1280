#include "core/log_tail.hpp"

#include "core/text.hpp"

namespace vorlane::core {

void LogTail::push_line(std::string_view line) {
    // Cut before locking: the cut is the only costly step and needs no shared state.
    std::string cut = truncate_chars(line, kMaxLineChars);
    std::lock_guard lock(mutex_);
    lines_.emplace_back(next_seq_++, std::move(cut));
    while (lines_.size() > kMaxLines)
        lines_.pop_front();
}

std::vector<std::string> LogTail::last_lines(std::size_t n) const {
    std::lock_guard lock(mutex_);
    const std::size_t skip = lines_.size() > n ? lines_.size() - n : 0;
    std::vector<std::string> out;
    out.reserve(lines_.size() - skip);
    for (auto it = lines_.begin() + static_cast<std::ptrdiff_t>(skip); it != lines_.end(); ++it)
        out.push_back(it->second);
    return out;
}

std::vector<std::string> LogTail::lines_since(std::uint64_t mark) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    if (lines_.empty() || mark >= next_seq_)
        return out;
    // Numbers are consecutive, so the first wanted entry sits at a computable offset.
    const std::uint64_t oldest = lines_.front().first;
    const std::size_t skip = mark > oldest ? static_cast<std::size_t>(mark - oldest) : 0;
    out.reserve(lines_.size() - skip);
    for (auto it = lines_.begin() + static_cast<std::ptrdiff_t>(skip); it != lines_.end(); ++it)
        out.push_back(it->second);
    return out;
}

std::uint64_t LogTail::next_seq() const {
    std::lock_guard lock(mutex_);
    return next_seq_;
}

}  // namespace vorlane::core
