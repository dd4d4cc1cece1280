#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::agent::mcp {

// Cuts the bytes of a standard-streams transport into message lines: at each line feed, dropping
// one carriage return before it; blank lines are skipped. A line longer than the cap makes the
// framer give up (`overflowed`), since the message it began can never be read whole.
class LineFramer {
  public:
    explicit LineFramer(std::size_t cap) : cap_(cap) {}

    // Feeds the next bytes; appends each finished line to `lines`. Does nothing once overflowed.
    void feed(std::string_view bytes, std::vector<std::string>& lines);

    bool overflowed() const { return overflowed_; }

  private:
    std::size_t cap_;
    std::string partial_;  // the line being assembled
    bool overflowed_ = false;
};

}  // namespace vorlane::agent::mcp
