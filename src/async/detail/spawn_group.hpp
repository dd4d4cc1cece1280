#pragma once

// Coroutines spawned together on one strand and awaited together: what first_of, with_timeout and
// join_all are made of. A child can be cancelled whether or not it has started yet (Boost 1.81
// ends the process when a spawned coroutine is cancelled before it starts, so a child cancelled
// early is stopped as it starts instead), and the parent's wait ends only once every child has
// ended, so no child outlives what its parent lent it.

#include "async/detail/spawn_guard.hpp"
#include "async/oneshot.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vorlane::async::detail {

class SpawnGroup {
  public:
    // What the end of one child does to the others.
    enum class Rule {
        run_all,               // nothing: every child runs to its own end
        first_cancels_others,  // the first child to end cancels the others
    };

    // A group of `size` children, run on a fresh strand of `executor`.
    SpawnGroup(const boost::asio::any_io_executor& executor, std::size_t size, Rule rule);

    // Starts child `index` running `op`. When it ends, `on_end(error, value)` runs on the strand,
    // the value empty when `op` threw or was cancelled; it should only store what it is given.
    template <typename T, typename OnEnd>
    static void start(const std::shared_ptr<SpawnGroup>& group, std::size_t index,
                      boost::asio::awaitable<T> op, OnEnd on_end);

    // Completes once every child has ended. When the waiting coroutine is cancelled, cancels every
    // child, still waits for all of them to end, then throws operation_aborted.
    static boost::asio::awaitable<void> wait_all(std::shared_ptr<SpawnGroup> group);

    // The index of the child that ended first; read once wait_all() has returned.
    std::size_t first_ended() const { return first_ended_; }

  private:
    // What the group knows of one child; touched on the strand only.
    struct Child {
        boost::asio::cancellation_signal signal;  // the child's cancellation slot is bound to it
        bool started = false;                     // its body has begun: cancel through the signal
        bool cancel_on_start = false;             // cancelled before it began
    };

    template <typename T>
    static boost::asio::awaitable<std::optional<Outcome<T>>> run_child(
        std::shared_ptr<SpawnGroup> group, std::size_t index, boost::asio::awaitable<T> op);

    // Cancels child `index` now if it has started, else as soon as it starts. A started child
    // may end inside this call.
    void cancel(std::size_t index);
    void cancel_all();
    // Counts child `index` ending, after its on_end has run.
    void count_end(std::size_t index);

    boost::asio::strand<boost::asio::any_io_executor> strand_;
    Rule rule_;
    std::vector<Child> children_;
    std::size_t ended_ = 0;        // on the strand only
    std::size_t first_ended_ = 0;  // set on the strand by the first end
    // Sent when the last child ends; the waiting parent holds the receiver.
    OneshotChannel<bool> all_ended_ = oneshot<bool>();
};

template <typename T>
boost::asio::awaitable<std::optional<Outcome<T>>> SpawnGroup::run_child(
    std::shared_ptr<SpawnGroup> group, std::size_t index, boost::asio::awaitable<T> op) {
    // Off for the spawn wrapper's own awaits; spawn_guarded turns it on for `op` alone.
    co_await boost::asio::this_coro::throw_if_cancelled(false);
    Child& child = group->children_[index];
    child.started = true;
    if (child.cancel_on_start) {
        throw_aborted();
    }
    co_return co_await spawn_guarded(std::move(op));
}

template <typename T, typename OnEnd>
void SpawnGroup::start(const std::shared_ptr<SpawnGroup>& group, std::size_t index,
                       boost::asio::awaitable<T> op, OnEnd on_end) {
    namespace asio = boost::asio;
    auto ended = [group, index, on_end = std::move(on_end)](
                     std::exception_ptr error, std::optional<Outcome<T>> value) mutable {
        on_end(std::move(error), std::move(value));
        group->count_end(index);
    };
    asio::co_spawn(
        group->strand_, run_child<T>(group, index, std::move(op)),
        asio::bind_cancellation_slot(group->children_[index].signal.slot(),
                                     asio::bind_executor(group->strand_, std::move(ended))));
}

}  // namespace vorlane::async::detail
