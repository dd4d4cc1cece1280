#pragma once

#include <cstddef>
#include <iterator>

namespace vorlane::core {

// An iterator over text bytes that publishes how far the JSON parser has read, so that a SAX
// handler (which the parser tells no positions) can say where an event happened.
class TextCursor {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TextCursor() = default;
    TextCursor(const char* position, const char** published)
        : position_(position), published_(published) {}

    reference operator*() const { return *position_; }
    TextCursor& operator++() {
        ++position_;
        *published_ = position_;
        return *this;
    }
    TextCursor operator++(int) {
        TextCursor before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const TextCursor& a, const TextCursor& b) {
        return a.position_ == b.position_;
    }

  private:
    const char* position_ = nullptr;
    const char** published_ = nullptr;
};

}  // namespace vorlane::core
