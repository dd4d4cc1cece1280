#pragma once

#include <cstddef>
#include <cstdint>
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
//
// The text waiting for the page, with the batch being handed over, is what tells whether the page
// keeps up: producers that can wait (a statement run) ask for room before making more. Messages
// are addressed to the page that made the call; once that page is replaced (reloaded, or its web
// process ended) or the window is gone, they are dropped, so a page that is gone holds nobody.
class PageOutbox : public std::enable_shared_from_this<PageOutbox> {
  public:
    // Runs a function on the main loop (from any thread).
    using PostToMain = std::function<void(std::function<void()>)>;
    // Hands a batch to the page (main loop); calls `done` on the main loop once it is delivered.
    using Deliver = std::function<void(std::vector<std::string> batch, std::function<void()> done)>;
    // Which page a message is for; kAnyPage: whichever page is shown (broadcast events).
    using PageId = std::uint64_t;
    static constexpr PageId kAnyPage = 0;
    // Text the outbox may hold for the page before it reports no room.
    static constexpr std::size_t kDefaultRoomBytes = 1 * 1024 * 1024;

    static std::shared_ptr<PageOutbox> create(PostToMain post, Deliver deliver,
                                              std::size_t room_bytes = kDefaultRoomBytes);

    // The page shown now; the answers to its calls are addressed to it.
    PageId current_page() const;

    // Queues one message (compact JSON text) for `page`. Never blocks on the page; a message for
    // a page that is gone is dropped.
    void push(std::string message, PageId page = kAnyPage);

    // True while the text waiting for the page (and the batch being handed over) is below the
    // room bound. A page that is gone always has room: nothing is kept for it.
    bool has_room() const;

    // The text waiting for the page and being handed to it (a snapshot, for tests).
    std::size_t queued_bytes() const;

    // Calls `wake` once when has_room() holds: at once on this thread when it holds now, else on
    // the main loop once the page has taken enough or has gone.
    void when_room(std::function<void()> wake);

    // Main loop: a new document replaced the page, or its process ended. What was addressed to
    // the old page is dropped, and a batch still being handed to it no longer counts.
    void page_replaced();

    // Main loop: the window is gone. Everything queued is dropped, and every later message.
    void close();

  private:
    struct Queued {
        std::string text;
        PageId page;
    };
    using Lock = std::unique_lock<std::mutex>;

    PageOutbox(PostToMain post, Deliver deliver, std::size_t room_bytes);
    void drain();                          // main loop only
    void delivered(std::uint64_t serial);  // main loop only
    // Marks a drain as posted unless one is due already; true when the caller must post it
    // (after unlocking: the main loop may run it at once).
    bool drain_due(const Lock& held);
    void post_drain();
    // Takes the waiters to wake when there is room now; call them after unlocking.
    std::vector<std::function<void()>> take_woken(const Lock& held);
    bool room(const Lock& held) const;

    PostToMain post_;
    Deliver deliver_;
    const std::size_t room_bytes_;
    mutable std::mutex mutex_;
    std::deque<Queued> pending_;         // guarded by mutex_
    std::size_t queued_bytes_ = 0;       // text of pending_ and of the batch in flight
    std::size_t in_flight_bytes_ = 0;    // text of the batch in flight
    bool drain_scheduled_ = false;       // a drain is already posted to the main loop
    bool in_flight_ = false;             // a batch is with the page and not yet confirmed
    std::uint64_t delivery_serial_ = 0;  // tells the batch in flight from forgotten ones
    PageId page_ = 1;                    // the page shown now
    bool closed_ = false;                // the window is gone
    std::vector<std::function<void()>> waiting_for_room_;
};

}  // namespace vorlane::shell
