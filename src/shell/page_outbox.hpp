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
// main loop in batches, handed over in push order, so the page sees messages exactly in that
// order (a channel's messages before the reply of the same call). A few batches may be with the
// page at once, so the page never waits for the next while one is confirmed; a further batch
// goes only once enough text waits for it, so batches stay large.
//
// The text waiting for the page, with the batches being handed over, is what tells whether the
// page keeps up: producers that can wait (a statement run) ask for room before making more.
// Messages are addressed to the page that made the call; once that page is replaced (reloaded,
// or its web process ended) or the window is gone, they are dropped, so a page that is gone holds
// nobody.
//
// The texts of delivered messages come back through recycle() and are handed out again by
// spare_text(), so a stream of large messages reuses a few blocks instead of mapping fresh ones.
class PageOutbox : public std::enable_shared_from_this<PageOutbox> {
  public:
    // Runs a function on the main loop (from any thread).
    using PostToMain = std::function<void(std::function<void()>)>;
    // Hands a batch to the page (main loop); calls `done` on the main loop once it is delivered.
    using Deliver = std::function<void(std::vector<std::string> batch, std::function<void()> done)>;
    // Which page a message is for; kAnyPage: whichever page is shown (broadcast events).
    using PageId = std::uint64_t;
    static constexpr PageId kAnyPage = 0;
    // Text the outbox may hold for the page before it reports no room. Each hand-over waits on
    // the page, so the room is what keeps the producer going meanwhile: a million short rows
    // took 1.38-1.41x the bare client's time with 1 MiB, 1.22-1.30x with 4 MiB; 8 MiB took the
    // workbench's peak past its bound (WebKit holds copies of the texts it hands over).
    static constexpr std::size_t kDefaultRoomBytes = 4 * 1024 * 1024;
    // Batches with the page at once, at most.
    static constexpr std::size_t kMaxInFlight = 4;
    // While a batch is with the page, another goes only once this much text waits.
    static constexpr std::size_t kFurtherBatchBytes = 128 * 1024;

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

    // An empty text to write a message into, with the memory of one delivered before when there
    // is one spare. Any thread.
    std::string spare_text();
    // Gives back the text of a message the page has been handed; kept for spare_text() when it is
    // of a size worth keeping and few are kept. Any thread.
    void recycle(std::string text);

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
    struct InFlight {
        std::uint64_t serial;
        std::size_t bytes;
    };
    void drain();                          // main loop only
    void delivered(std::uint64_t serial);  // main loop only
    // Whether a batch may be handed over now.
    bool may_deliver(const Lock& held) const;
    // Forgets the batches with the page: their confirmations, should they come, count for nothing.
    void forget_in_flight(const Lock& held);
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
    std::size_t queued_bytes_ = 0;       // text of pending_ and of the batches in flight
    std::size_t pending_bytes_ = 0;      // text of pending_
    bool drain_scheduled_ = false;       // a drain is already posted to the main loop
    std::vector<InFlight> in_flight_;    // batches with the page, not yet confirmed
    std::uint64_t delivery_serial_ = 0;  // the serial of the last batch handed over
    PageId page_ = 1;                    // the page shown now
    bool closed_ = false;                // the window is gone
    std::vector<std::function<void()>> waiting_for_room_;
    std::vector<std::string> spare_;  // texts to reuse, guarded by mutex_
};

}  // namespace vorlane::shell
