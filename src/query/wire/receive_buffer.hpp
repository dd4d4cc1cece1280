#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace vorlane::query::wire {

// The bytes received from the server and not yet parsed. Reads go into the free space at the end;
// parsed messages are consumed from the front. It grows only as far as one message needs and can
// be shrunk back once a large message has been read.
class ReceiveBuffer {
  public:
    static constexpr std::size_t kUsualCapacity = 64 * 1024;

    ReceiveBuffer() : data_(new char[kUsualCapacity]), capacity_(kUsualCapacity) {}

    // The bytes received and not yet consumed.
    std::string_view readable() const { return {data_.get() + begin_, end_ - begin_}; }

    // Free space for at least `at_least` more bytes after the unread ones: moves them to the front
    // or grows the buffer when needed.
    std::span<char> writable(std::size_t at_least = 1);

    // `count` bytes were written into the space from writable().
    void commit(std::size_t count) { end_ += count; }

    // The first `count` readable bytes have been parsed.
    void consume(std::size_t count) {
        begin_ += count;
        if (begin_ == end_)
            begin_ = end_ = 0;
    }

    // Gives back a buffer that grew for a large message, keeping what is unread.
    void shrink_to_usual();

    std::size_t capacity() const { return capacity_; }

  private:
    void reallocate(std::size_t capacity);

    std::unique_ptr<char[]> data_;
    std::size_t capacity_;
    // Unread bytes lie in [begin_, end_).
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace vorlane::query::wire
