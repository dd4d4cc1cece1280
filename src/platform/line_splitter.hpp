#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vorlane::platform {

// Cuts a child's output bytes into lines: at each line feed, dropping it and one carriage return
// right before it; bytes left at the end of the stream form a last line (a carriage return there
// stays). A line that is not valid UTF-8 gets replacement characters. A line being assembled keeps
// at most `cap` bytes and drops the rest up to its line feed, so a child that never ends a line
// cannot make the reader grow without bound.
class LineSplitter {
  public:
    static constexpr std::size_t kDefaultCap = 64 * 1024;

    using Sink = std::function<void(std::string line)>;

    explicit LineSplitter(Sink sink, std::size_t cap = kDefaultCap)
        : sink_(std::move(sink)), cap_(cap) {}

    // Feeds the next bytes; calls the sink once per finished line.
    void feed(std::string_view bytes);

    // The stream has ended: hands over the unfinished line, if any.
    void finish();

  private:
    void emit(bool drop_carriage_return);

    Sink sink_;
    std::size_t cap_;
    std::string line_;        // the line being assembled, at most cap_ bytes
    bool pending_ = false;    // bytes of an unfinished line were seen (kept or dropped)
    bool truncated_ = false;  // the line being assembled lost bytes to the cap
};

}  // namespace vorlane::platform
