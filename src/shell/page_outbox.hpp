#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorlane::shell {

// The one ordered queue of native -> page messages. Any thread may push; delivery happens on the
// main loop in batches, and a batch is handed over only after the previous one has been taken by
// the page, so the page sees messages exactly in push order (a channel's messages before the
// reply of the same call).
class PageOutbox : public std::enable_shared_from_this<PageOutbox> {
  public:
    // Runs a function on the main loop (from any thread).
    using PostToMain = std::function<void(std::function<void()>)>;
    // Hands a batch to the page (main loop); calls `done` on the main loop once it is delivered.
    using Deliver = std::function<void(std::vector<std::string> batch, std::function<void()> done)>;

    static std::shared_ptr<PageOutbox> create(PostToMain post, Deliver deliver);

    // Queues one message (compact JSON text). Never blocks on the page.
    void push(std::string message);

  private:
    PageOutbox(PostToMain post, Deliver deliver);
    void drain();      // main loop only
    void delivered();  // main loop only

    PostToMain post_;
    Deliver deliver_;
    std::mutex mutex_;
    std::deque<std::string> pending_;  // guarded by mutex_
    bool drain_scheduled_ = false;     // a drain is already posted to the main loop
    bool in_flight_ = false;           // a batch is with the page and not yet confirmed
};

}  // namespace vorlane::shell
