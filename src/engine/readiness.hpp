#pragma once

#include "base/result.hpp"
#include "engine/engine_limits.hpp"
#include "platform/supervised_child.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace vorlane::engine {

// Why one probe did not find the engine ready.
struct ProbeFailure {
    std::string text;
};

// One readiness probe: connect to 127.0.0.1:port within `connect_limit`, run "SHOW VERSION" no
// longer than until `deadline` (but at least `connect_limit`, so that a probe begun just before the
// deadline still learns something), and return the version cell (empty when the column is missing
// or null) when exactly one row came back.
using ReadinessProbe = std::function<boost::asio::awaitable<Result<std::string, ProbeFailure>>(
    std::uint16_t port, std::chrono::milliseconds connect_limit, Clock::time_point deadline)>;

struct ReadyOutcome {
    enum class Kind { Ready, Exited, TimedOut };
    Kind kind = Kind::Ready;
    std::string text;  // Ready: the version cell; otherwise the message for the user
};

// "exit code N" or "no exit code".
std::string exit_code_text(const std::optional<int>& exit_code);

// Probes until the engine answers, its process ends, or the deadline passes, pausing between
// probes. Never fails: every outcome is a ReadyOutcome.
boost::asio::awaitable<ReadyOutcome> wait_until_ready(const platform::SupervisedChild& child,
                                                      std::uint16_t port,
                                                      Clock::time_point deadline,
                                                      const EngineLimits& limits,
                                                      const ReadinessProbe& probe);

}  // namespace vorlane::engine
