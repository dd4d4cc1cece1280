// Starting the engine double as a real child process for tests.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.hpp"

namespace vorlane::testing {

// Every bounded wait of the launcher, in one place; generous for a loaded machine.
struct DoubleLimits {
    std::chrono::milliseconds start{30'000};  // until a server accepts connections
    std::chrono::milliseconds exit{10'000};   // until a child that should end has ended
    std::chrono::milliseconds read{10'000};   // one socket read
};
inline constexpr DoubleLimits kDoubleLimits{};

// The path of the built double.
std::filesystem::path engine_double_program();

// Receives each line the double writes to standard error, without its line feed, on a thread of
// the launcher's own.
using LineSink = std::function<void(const std::string& line)>;

// One run of the double; killed (SIGKILL) and reaped when the object goes away.
class DoubleProcess {
  public:
    // Starts the double with `arguments`; with a scenario path, VORLANE_DOUBLE_SCENARIO names it
    // (and nothing else does). Standard output goes to `stdout_file`, standard error to
    // `stderr_file`; with `stderr_lines`, each standard-error line is also handed to it as it
    // arrives. A failed start fails the current test.
    DoubleProcess(const std::vector<std::string>& arguments,
                  const std::optional<std::filesystem::path>& scenario,
                  const std::filesystem::path& stdout_file,
                  const std::filesystem::path& stderr_file, LineSink stderr_lines = {});
    ~DoubleProcess();
    DoubleProcess(const DoubleProcess&) = delete;
    DoubleProcess& operator=(const DoubleProcess&) = delete;

    // The exit code once the child has ended within `limit` (128 + signal for a signal), or
    // nothing while it still runs.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
    // Sends SIGTERM.
    void terminate();
    bool running();

  private:
    pid_t pid_ = -1;
    std::optional<int> exit_code_;
    std::thread stderr_reader_;  // only with a line sink: copies the pipe to the file and sink
};

// A running `srv` double on a free loopback port, with a folder of its own.
class DoubleServer {
  public:
    // Starts `srv` with the scenario text (none: no scenario) and waits until it accepts
    // connections; fails the current test when it does not. `approot` defaults to a folder
    // inside the server's own; `debug` makes the double log each statement it runs.
    explicit DoubleServer(const std::optional<std::string>& scenario_json = std::nullopt,
                          const std::filesystem::path& approot = {}, LineSink stderr_lines = {},
                          bool debug = true);

    std::uint16_t port() const { return port_; }
    DoubleProcess& process() { return *process_; }
    const std::filesystem::path& folder() const { return folder_.path(); }
    // What the double has written to standard error so far.
    std::string log() const;
    // How many of its standard-error lines so far contain `text`.
    std::size_t lines_containing(const std::string& text) const;
    bool ready() const { return ready_; }

  private:
    TempFolder folder_;
    std::uint16_t port_ = 0;
    std::optional<DoubleProcess> process_;
    bool ready_ = false;
};

}  // namespace vorlane::testing
