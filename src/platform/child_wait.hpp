#pragma once

#include "base/unique_fd.hpp"
#include "platform/child_process.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <functional>
#include <string_view>

namespace vorlane::platform {

// Waits until the child has ended (its pidfd turns readable), then reaps it and returns how it
// ended. Never fails.
boost::asio::awaitable<platform::ExitStatus> reap_when_ended(platform::ChildProcess& child);

// Reads the descriptor to its end, handing each chunk to `chunk`. Returns 0 at the end of the
// stream, or the errno of a failed read.
boost::asio::awaitable<int> read_to_end(base::UniqueFd fd,
                                        std::function<void(std::string_view)> chunk);

}  // namespace vorlane::platform
