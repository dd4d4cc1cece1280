#pragma once

// One HTTP exchange (one hop of a request) on a libcurl handle, run to its end on the calling
// thread. Redirects are not followed here: the caller decides on each hop.

#include "http/client.hpp"
#include "http/detail/extra_ca.hpp"
#include "http/url_rules.hpp"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <functional>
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

struct HopSettings {
    const ClientOptions* options = nullptr;
    const ExtraCertificates* extra_ca = nullptr;  // null when there is none
    std::chrono::steady_clock::time_point deadline;
    std::optional<std::uint64_t> body_cap;
    bool read_error_bodies = true;
    // Whether an answer with this status and Location header is a redirect the caller follows;
    // its body is then not read.
    std::function<bool(long status, std::string_view location)> follows;
    // Set by the waiting task when it gives up; checked at every progress report.
    const std::atomic<bool>* cancelled = nullptr;
};

struct HopAnswer {
    long status = 0;
    std::string content_type;
    std::string location;  // the Location header as sent, or empty
    std::string body;
    bool body_read = true;
};

// Sends `hop` on `easy` (a handle fresh from curl_easy_init or curl_easy_reset) and reads the
// answer within the settings' limits.
Result<HopAnswer, TransferError> perform_hop(CURL* easy, const Hop& hop,
                                             const HopSettings& settings);

}  // namespace vorlane::http::detail
