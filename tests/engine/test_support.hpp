#pragma once

#include "async/runtime.hpp"
#include "async/watch.hpp"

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

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vorlane-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& content,
                       bool executable = false) {
    std::ofstream(path, std::ios::binary) << content;
    if (executable)
        ::chmod(path.c_str(), 0755);
}

// Runs `task` on a strand of the runtime and returns its value.
template <typename T>
T run_task(const boost::asio::any_io_executor& executor, boost::asio::awaitable<T> task) {
    std::optional<T> out;
    boost::asio::co_spawn(
        boost::asio::make_strand(executor),
        [&]() -> boost::asio::awaitable<void> { out.emplace(co_await std::move(task)); },
        boost::asio::use_future)
        .get();
    return std::move(*out);
}

inline void run_task(const boost::asio::any_io_executor& executor,
                     boost::asio::awaitable<void> task) {
    boost::asio::co_spawn(boost::asio::make_strand(executor), std::move(task),
                          boost::asio::use_future)
        .get();
}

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
        while (co_await receiver.changed() == async::WatchEvent::changed) {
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
