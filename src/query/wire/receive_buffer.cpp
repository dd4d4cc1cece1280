/*
 * Makes room for socket reads by sliding the unread bytes to the front, or by copying them into a
 * new allocation when sliding is not enough. Either way the bytes move, so views taken from
 * readable() must not be used after writable() or shrink_to_usual().
 */
#include "query/wire/receive_buffer.hpp"

#include <algorithm>
#include <cstring>

namespace vorlane::query::wire {

std::span<char> ReceiveBuffer::writable(std::size_t at_least) {
    if (capacity_ - end_ < at_least) {
        const std::size_t unread = end_ - begin_;
        if (capacity_ - unread >= at_least) {
            // Source and target may overlap, which memmove allows and memcpy does not.
            std::memmove(data_.get(), data_.get() + begin_, unread);
        } else {
            // At least doubling keeps repeated growth from copying the unread bytes too often.
            reallocate(std::max(capacity_ * 2, unread + at_least));
        }
        begin_ = 0;
        end_ = unread;
    }
    return {data_.get() + end_, capacity_ - end_};
}

void ReceiveBuffer::shrink_to_usual() {
    const std::size_t unread = end_ - begin_;
    if (capacity_ > kUsualCapacity && unread <= kUsualCapacity)
        reallocate(kUsualCapacity);
}

void ReceiveBuffer::reallocate(std::size_t capacity) {
    const std::size_t unread = end_ - begin_;
    std::unique_ptr<char[]> grown(new char[capacity]);
    std::memcpy(grown.get(), data_.get() + begin_, unread);
    data_ = std::move(grown);
    capacity_ = capacity;
    begin_ = 0;
    end_ = unread;
}

}  // namespace vorlane::query::wire
