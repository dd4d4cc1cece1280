#pragma once

// libcurl's multi interface driven by the reactor: libcurl names the sockets to watch and when it
// wants waking, and Asio waits for them. A transfer that waits on the network holds no thread, so
// however many transfers stall, statements and commands go on. Every call into the multi handle
// runs on the driver's own strand.

#include <curl/curl.h>
#include <boost/asio/any_io_executor.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace vorlane::http::detail {

class MultiDriver {
  public:
    // Called on the driver's strand with the transfer's result, after it has left the multi handle.
    using Finished = std::function<void(CURLcode)>;

    // A driver on `executor` (the runtime's task executor); nothing when libcurl cannot make a
    // multi handle. Copies share one multi handle, its connections and its strand.
    static std::optional<MultiDriver> create(const boost::asio::any_io_executor& executor);

    // Runs the transfer `easy` (its options set). `keep` owns what its options and callbacks point
    // at (the handle itself included) and is released only after the transfer has left the multi
    // handle. Callable from any thread.
    void start(CURL* easy, std::shared_ptr<void> keep, Finished finished) const;
    // Takes `easy` out before it has ended; its `finished` is then never called. Callable from any
    // thread; does nothing for a transfer that has already ended.
    void stop(CURL* easy) const;

    struct State;

  private:
    explicit MultiDriver(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace vorlane::http::detail
