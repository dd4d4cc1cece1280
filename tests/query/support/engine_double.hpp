#pragma once

#include "core/log_tail.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace vorlane::query::testing {

// The engine double serving the wire protocol on a free loopback port, scripted by a scenario
// (JSON text). Its standard error is read line by line into a LogTail, as the engine handle does
// with the real engine. Killed and waited for when the object goes.
class EngineDouble {
  public:
    // The running double, or nullptr with `why` filled in.
    static std::unique_ptr<EngineDouble> start(const std::string& scenario_json, std::string& why);

    ~EngineDouble();
    EngineDouble(const EngineDouble&) = delete;
    EngineDouble& operator=(const EngineDouble&) = delete;

    std::uint16_t port() const { return port_; }
    const std::shared_ptr<core::LogTail>& output() const { return output_; }

    // How many of its standard-error lines contain `text` so far.
    std::size_t lines_containing(const std::string& text) const;

  private:
    EngineDouble() = default;

    std::filesystem::path folder_;
    std::uint16_t port_ = 0;
    int pid_ = -1;
    int stderr_fd_ = -1;
    std::shared_ptr<core::LogTail> output_ = std::make_shared<core::LogTail>();
    std::thread reader_;
};

}  // namespace vorlane::query::testing
