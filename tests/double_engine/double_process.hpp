// Starting the engine double as a real child process for tests.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::double_engine::testing {

// Every bounded wait of these tests, in one place.
struct TestLimits {
    std::chrono::milliseconds start{10'000};  // until a server accepts connections
    std::chrono::milliseconds exit{10'000};   // until a child that should end has ended
    std::chrono::milliseconds read{10'000};   // one socket read
};
inline constexpr TestLimits kLimits{};

// Returns the path of the built double.
std::filesystem::path double_program();

// A folder removed with everything in it when the object goes away.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// One run of the double; killed (SIGKILL) and reaped when the object goes away.
class DoubleProcess {
  public:
    // Starts the double with `arguments`; with a scenario path, VORLANE_DOUBLE_SCENARIO names
    // it. Standard error goes to `stderr_file`, standard output to `stdout_file`.
    DoubleProcess(const std::vector<std::string>& arguments,
                  const std::optional<std::filesystem::path>& scenario,
                  const std::filesystem::path& stdout_file,
                  const std::filesystem::path& stderr_file);
    ~DoubleProcess();
    DoubleProcess(const DoubleProcess&) = delete;
    DoubleProcess& operator=(const DoubleProcess&) = delete;

    // Returns the exit code once the child has ended within `limit` (128 + signal for a
    // signal), or none when it still runs.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
    // Sends SIGTERM.
    void terminate();
    bool running();

  private:
    pid_t pid_ = -1;
    std::optional<int> exit_code_;
};

// A running `srv` double on a free loopback port, with its own data folder.
class DoubleServer {
  public:
    // Starts `srv` with the scenario text (none: no scenario) and waits until it accepts
    // connections; fails the current test when it does not.
    explicit DoubleServer(const std::optional<std::string>& scenario_json = std::nullopt,
                          const std::filesystem::path& approot = {});

    std::uint16_t port() const { return port_; }
    DoubleProcess& process() { return *process_; }
    const std::filesystem::path& folder() const { return folder_.path(); }
    // Returns what the double has written to standard error so far.
    std::string log() const;
    bool ready() const { return ready_; }

  private:
    TempFolder folder_;
    std::uint16_t port_ = 0;
    std::optional<DoubleProcess> process_;
    bool ready_ = false;
};

// Returns a TCP port on 127.0.0.1 that was free a moment ago.
std::uint16_t free_port();

// Returns the whole content of a file (empty when it cannot be read).
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

}  // namespace vorlane::double_engine::testing
