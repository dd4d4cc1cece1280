#pragma once

// The program's one HTTP client, for downloads and model requests alike. Transfers run on
// libcurl's multi interface driven by the runtime's reactor: the awaiting task is suspended and no
// thread waits, so a stalled transfer delays nothing else. Certificates come from the system's
// store, proxies from the desktop's environment (https_proxy, all_proxy, no_proxy and their
// upper-case forms).

#include "base/result.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::http {

struct RedirectPolicy {
    // Redirects followed for one request; a redirect beyond them fails it. With 0 a redirect
    // answer is handed back like any other answer.
    unsigned max_follow = 0;
    // Whether a redirect to another origin (scheme, host and port) is followed. When it is not,
    // the redirect answer is handed back. Headers of the request never travel to another origin.
    bool other_origins = true;
};

struct ClientOptions {
    std::string user_agent;
    // The whole request, counted from the call of send: connecting, sending, the head and the
    // whole body, every redirect hop.
    std::chrono::milliseconds total_timeout{30'000};
    // Each hop's connection (TCP, proxy tunnel and TLS handshake), within what is left of the
    // whole.
    std::chrono::milliseconds connect_timeout{10'000};
    RedirectPolicy redirects;
    // Plain http is allowed besides https, but only to a loopback host (is_loopback_host).
    // Otherwise only https is.
    bool allow_loopback_http = false;
    // PEM certificates trusted besides the system's store; for tests against a local server.
    std::optional<std::filesystem::path> extra_ca_file;
};

enum class Method { get, post };

struct Header {
    std::string name;
    std::string value;
};

struct Request {
    Method method = Method::get;
    std::string url;
    // Sent after the client's User-Agent; names must be tokens, values free of control characters
    // but tab.
    std::vector<Header> headers;
    // The body of a POST.
    std::string body;
    // The largest body accepted, in bytes: a declared length above it fails the request before
    // any of the body is read, and so does a body that grows past it.
    std::optional<std::uint64_t> body_cap;
    // Whether the body of an answer outside 200-299 is read. When not, the transfer ends with the
    // answer's head and the body stays empty.
    bool read_error_bodies = true;

    static Request get(std::string url, std::uint64_t body_cap);
    static Request post(std::string url, std::vector<Header> headers, std::string body,
                        std::uint64_t body_cap);
};

struct Response {
    long status = 0;
    // The answer's Content-Type as sent, or empty when it names none.
    std::string content_type;
    std::string body;
    // False when the body of an answer outside 200-299 was not read (read_error_bodies).
    bool body_read = true;
};

enum class ErrorKind {
    invalid_request,     // the address or a header cannot be sent as given
    scheme_refused,      // the address, or a redirect's target, is not one the client may reach
    too_many_redirects,  // a redirect beyond the policy's count
    timed_out,           // the whole-request or connect time-out passed
    connect_failed,      // name lookup, connection, proxy or TLS handshake failed
    body_too_large,      // declared or received body above the request's cap
    body_unreadable,     // the connection broke while the body was read
    cancelled,           // the waiting task gave up
    other,
};

struct TransferError {
    ErrorKind kind = ErrorKind::other;
    // What went wrong, in libcurl's words or ours; for logs, never shown as is.
    std::string detail;
};

// A shared handle: copies use one set of connections. Safe to use from several tasks at once.
class Client {
  public:
    // Builds a client whose transfers are driven by `reactor` (the runtime's task executor).
    // Fails when libcurl cannot be set up or the extra CA file cannot be read.
    static Result<Client, TransferError> create(ClientOptions options,
                                                const boost::asio::any_io_executor& reactor);

    // Sends `request` and yields the final answer (after the redirects the policy follows), or
    // why there is none. Statuses outside 200-299 are answers, not errors. Cancelling the waiting
    // task takes the transfer off the network at once and throws operation_aborted.
    boost::asio::awaitable<Result<Response, TransferError>> send(Request request) const;

    const ClientOptions& options() const;

    struct Impl;

  private:
    explicit Client(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<Impl> impl_;
};

}  // namespace vorlane::http
