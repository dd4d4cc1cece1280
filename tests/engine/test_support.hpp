#pragma once

#include "async/runtime.hpp"
#include "async/watch.hpp"
#include "run_on.hpp"
#include "temp_folder.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vorlane::testing {

// Collects every value a watch shows from now on (values merged between two looks are skipped).
// The collected values live apart from the recorder, so a late publication never writes into a
// finished test.
template <typename T>
class WatchRecorder {
  public:
    WatchRecorder(const boost::asio::any_io_executor& executor, async::WatchReceiver<T> receiver) {
        boost::asio::co_spawn(boost::asio::make_strand(executor),
                              record(std::move(receiver), state_), boost::asio::detached);
    }
    std::vector<T> seen() const {
        std::lock_guard lock(state_->mutex);
        return state_->values;
    }

  private:
    struct State {
        std::mutex mutex;
        std::vector<T> values;
    };
    static boost::asio::awaitable<void> record(async::WatchReceiver<T> receiver,
                                               std::shared_ptr<State> state) {
        for (;;) {
            const async::WatchEvent event = co_await receiver.changed();
            if (event != async::WatchEvent::changed)
                break;
            auto value = receiver.current().value;
            std::lock_guard lock(state->mutex);
            state->values.push_back(std::move(value));
        }
    }
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Polls `condition` until it holds or `limit` passes; returns whether it held.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// Whether a process with that id exists and is not a zombie.
inline bool process_alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return false;
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

}  // namespace vorlane::testing
