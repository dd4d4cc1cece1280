#include "http/detail/handle_pool.hpp"

namespace vorlane::http::detail {

EasyHandle HandlePool::take() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            EasyHandle handle = std::move(idle_.back());
            idle_.pop_back();
            return handle;
        }
    }
    return EasyHandle(curl_easy_init());
}

void HandlePool::give_back(EasyHandle handle) {
    if (!handle)
        return;
    // Drops the options, among them pointers into the finished transfer's state.
    curl_easy_reset(handle.get());
    std::lock_guard lock(mutex_);
    if (idle_.size() < kMaxIdle)
        idle_.push_back(std::move(handle));
}

}  // namespace vorlane::http::detail
