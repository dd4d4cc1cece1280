#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane::agent::acp {

// Why the agent's output can no longer be read as lines.
enum class FramingFault {
    LineTooLong,  // a line grew past the cap
    NotUtf8,      // a finished line was not valid UTF-8
};

// Cuts the agent's output into lines at each line feed (which is dropped). A line longer than
// the cap, or one that is not valid UTF-8, is a fault that ends reading: a peer that never ends a
// line cannot make the reader grow without bound.
class LineFramer {
  public:
    // One line of the agent's output.
    static constexpr std::size_t kDefaultCap = 16 * 1024 * 1024;

    using Sink = std::function<void(std::string_view line)>;

    explicit LineFramer(std::size_t cap = kDefaultCap) : cap_(cap) {}

    // Feeds the next bytes; calls `sink` once per finished line. The first fault stops it, and
    // every later call returns the same fault.
    std::optional<FramingFault> feed(std::string_view bytes, const Sink& sink);

    // The output has ended: a last line without a line feed is handed over like any other.
    std::optional<FramingFault> finish(const Sink& sink);

  private:
    std::optional<FramingFault> emit(const Sink& sink);

    std::size_t cap_;
    std::string line_;  // the unfinished line, at most cap_ bytes
    std::optional<FramingFault> fault_;
};

}  // namespace vorlane::agent::acp
