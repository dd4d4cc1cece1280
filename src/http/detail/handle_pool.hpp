#pragma once

// Idle libcurl handles kept for reuse: a handle keeps its open connections, so the next request
// to the same host reuses them.

#include "http/detail/curl_handles.hpp"

#include <mutex>
#include <vector>

namespace vorlane::http::detail {

class HandlePool {
  public:
    // An idle handle, or a new one; null when libcurl cannot make one.
    EasyHandle take();
    // Returns a handle after its transfer; its options are cleared, its connections kept.
    void give_back(EasyHandle handle);

  private:
    static constexpr std::size_t kMaxIdle = 8;
    std::mutex mutex_;
    std::vector<EasyHandle> idle_;
};

}  // namespace vorlane::http::detail
