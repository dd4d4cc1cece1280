#pragma once

#include "core/log_tail.hpp"
#include "engine/engine_shared.hpp"
#include "platform/supervised_child.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vorlane::engine {

// Waits for the running engine's end. An end that no stop asked for, while this engine is still the
// current one, empties the running-engine slot and publishes a failed status built from
// `running_status` with "The engine stopped unexpectedly (...)." and the last output lines.
// Otherwise it ends without effect.
boost::asio::awaitable<void> watch_engine_exit(platform::ExitWatch exit,
                                               std::shared_ptr<core::LogTail> tail,
                                               std::shared_ptr<EngineShared> shared,
                                               std::uint64_t generation,
                                               EngineStatus running_status, std::size_t tail_lines);

}  // namespace vorlane::engine
