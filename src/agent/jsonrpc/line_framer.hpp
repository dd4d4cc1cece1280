#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::agent::jsonrpc {

// What the framer does with a line that is not valid UTF-8.
enum class Utf8Policy : std::uint8_t {
    Replace,  // every invalid sequence becomes U+FFFD, and reading goes on
    Refuse,   // the line is a fault that ends reading
};

struct FramerOptions {
    std::size_t max_line_bytes = 0;  // the longest line read; a longer one is a fault
    Utf8Policy utf8 = Utf8Policy::Replace;
};

// Why the peer's output can no longer be read as lines.
enum class FramingFault : std::uint8_t {
    LineTooLong,  // a line grew past the cap
    NotUtf8,      // a line was not valid UTF-8, under Utf8Policy::Refuse
};

// Cuts a peer's output into message lines, without I/O: at each line feed, dropping one carriage
// return before it; lines holding only white space are skipped; a last line without a line feed
// counts once the output ends. The first fault stops it for good, so a peer that never ends a
// line cannot make it grow past the cap.
class LineFramer {
  public:
    explicit LineFramer(FramerOptions options) : options_(options) {}

    // Feeds the next bytes and appends every finished line to `lines`. The fault, once there is
    // one; every later call returns it again and appends nothing.
    std::optional<FramingFault> feed(std::string_view bytes, std::vector<std::string>& lines);

    // The output has ended: a last unfinished line is appended like any other.
    std::optional<FramingFault> finish(std::vector<std::string>& lines);

  private:
    void emit(std::vector<std::string>& lines);

    FramerOptions options_;
    std::string line_;  // the unfinished line, at most max_line_bytes
    std::optional<FramingFault> fault_;
};

}  // namespace vorlane::agent::jsonrpc
