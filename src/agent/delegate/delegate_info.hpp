#pragma once

#include "agent/delegate/session_opening.hpp"
#include "base/result.hpp"
#include "core/ipc_error.hpp"
#include "core/settings.hpp"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vorlane::agent::delegate {

// What the agent reports about itself: version, current model, models.
using agent::DelegateInfo;

// The `program` argument as a location to try: white space and then double quotes removed from
// both ends; none when nothing is left.
std::optional<std::string> program_argument(const std::optional<std::string>& raw);

// Opens a session only to read the agent's version and models, then ends it. `program` (the
// command's argument) is tried in place of the saved location; to keep the command from starting
// any program the page names, it must be the saved location or an executable file named copilot
// given by its full path. Uses the settings' safety mode; no lock is taken.
boost::asio::awaitable<Result<DelegateInfo, core::IpcError>> agent_delegate_info(
    const DelegateEnvironment& environment, std::optional<std::string> program,
    core::Settings settings);

}  // namespace vorlane::agent::delegate
