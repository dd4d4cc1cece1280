#pragma once

// What every fuzz target shares: reporting a broken invariant as a crash, and cutting one input
// into the pieces a reader is fed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vorlane::fuzz {

// Ends the run like a crash, so libFuzzer keeps the input, when `holds` is false.
inline void require(bool holds, const char* invariant) {
    if (holds)
        return;
    std::fprintf(stderr, "broken invariant: %s\n", invariant);
    std::abort();
}

// Chunk sizes for feeding a stream in pieces, from 1 to `longest` bytes, drawn from `seed`, so
// one input decides both the bytes and where they are cut.
class Cuts {
  public:
    Cuts(std::uint32_t seed, std::size_t longest) : state_(seed | 1U), longest_(longest) {}

    std::size_t next() {
        // xorshift32: cheap, and the same cuts for the same seed everywhere.
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return 1 + state_ % longest_;
    }

  private:
    std::uint32_t state_;
    std::size_t longest_;
};

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace vorlane::fuzz
