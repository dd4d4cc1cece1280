/*
 * Polls a starting engine until one of three outcomes is known. Each round looks at the process
 * first, then probes the port, then checks the deadline, and pauses only if none of these settled
 * the matter.
 */
#include "engine/readiness.hpp"

#include "engine/engine_texts.hpp"
#include "engine/seconds_text.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fmt/format.h>

namespace vorlane::engine {

namespace asio = boost::asio;

std::string exit_code_text(const std::optional<int>& exit_code) {
    return exit_code ? fmt::format(texts::kExitCode, *exit_code) : std::string(texts::kNoExitCode);
}

asio::awaitable<ReadyOutcome> wait_until_ready(const platform::SupervisedChild& child,
                                               std::uint16_t port, Clock::time_point deadline,
                                               const EngineLimits& limits,
                                               const ReadinessProbe& probe) {
    auto executor = co_await asio::this_coro::executor;
    std::string last_error;
    for (;;) {
        // Checked before each probe, so an engine that has died is reported with its exit code at
        // once and not as failed connections until the deadline.
        if (auto record = child.end()) {
            co_return ReadyOutcome{
                ReadyOutcome::Kind::Exited,
                fmt::format(texts::kExitedWhileStarting, exit_code_text(record->exit_code))};
        }
        auto answer = co_await probe(port, limits.probe_connect, deadline);
        if (answer)
            co_return ReadyOutcome{ReadyOutcome::Kind::Ready, std::move(*answer)};
        last_error = std::move(answer.error().text);
        // Checked only after a failed probe, so even a deadline already past allows one probe and
        // the message has an error to quote. The seconds shown are the configured limit, not the
        // time measured.
        if (Clock::now() >= deadline) {
            co_return ReadyOutcome{
                ReadyOutcome::Kind::TimedOut,
                fmt::format(texts::kNotReady, seconds_text(limits.readiness_attempt), last_error)};
        }
        // The pause is not shortened to fit the deadline, so a last probe can begin up to
        // probe_pause after it.
        asio::steady_timer pause(executor, limits.probe_pause);
        co_await pause.async_wait(asio::use_awaitable);
    }
}

}  // namespace vorlane::engine
