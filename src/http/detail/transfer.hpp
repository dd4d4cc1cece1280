#pragma once

// One HTTP exchange (one hop of a request) on the client's multi handle; the awaiting task is
// suspended meanwhile and no thread waits for it. Redirects are not followed here: the caller
// decides on each hop.

#include "http/client.hpp"
#include "http/detail/extra_ca.hpp"
#include "http/detail/multi_driver.hpp"
#include "http/url_rules.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::http::detail {

struct Hop {
    Method method = Method::get;
    UrlParts url;
    std::vector<Header> headers;
    std::string body;
};

// What a hop's transfer keeps for itself: it may outlive the task that waits for it by the time
// the driver takes it out, so nothing here points into that task.
struct HopSettings {
    std::string user_agent;
    bool allow_loopback_http = false;
    std::shared_ptr<const ExtraCertificates> extra_ca;  // null when there is none
    // The whole request's end, the same for every hop; the connect limit is cut to it.
    std::chrono::steady_clock::time_point deadline;
    std::chrono::milliseconds connect_timeout{0};
    std::optional<std::uint64_t> body_cap;
    bool read_error_bodies = true;
    // Whether an answer with this status and Location header is a redirect the caller follows;
    // its body is then not read.
    std::function<bool(long status, std::string_view location)> follows;
};

struct HopAnswer {
    long status = 0;
    std::string content_type;
    std::string location;  // the Location header as sent, or empty
    std::string body;
    bool body_read = true;
};

// Sends `hop` through `driver` and reads the answer within the settings' limits. Cancelling the
// waiting task takes the transfer out of the multi handle and throws operation_aborted.
boost::asio::awaitable<Result<HopAnswer, TransferError>> perform_hop(MultiDriver driver, Hop hop,
                                                                     HopSettings settings);

}  // namespace vorlane::http::detail
