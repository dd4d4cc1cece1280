#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlane::core {

// A bounded, thread-safe ring of a child process's most recent output lines. Each line gets a
// sequence number (from 0, never reused), so a reader can take a mark with next_seq() before an
// operation and collect exactly what was printed during it with lines_since(mark).
class LogTail {
  public:
    static constexpr std::size_t kMaxLines = 1000;
    static constexpr std::size_t kMaxLineChars = 4000;

    LogTail() = default;
    LogTail(const LogTail&) = delete;
    LogTail& operator=(const LogTail&) = delete;

    // Numbers the line, cuts it to kMaxLineChars characters and appends it, dropping the oldest
    // line once more than kMaxLines are held. Never fails.
    void push_line(std::string_view line);

    // Copies of the newest min(n, count) lines, oldest first.
    std::vector<std::string> last_lines(std::size_t n) const;

    // Copies of every retained line numbered `mark` or later, oldest first.
    std::vector<std::string> lines_since(std::uint64_t mark) const;

    // The number the next pushed line will receive; the mark to take before an operation.
    std::uint64_t next_seq() const;

  private:
    mutable std::mutex mutex_;
    // Oldest first; numbers rise by one along the queue and the newest is next_seq_ - 1.
    std::deque<std::pair<std::uint64_t, std::string>> lines_;
    std::uint64_t next_seq_ = 0;
};

}  // namespace vorlane::core
