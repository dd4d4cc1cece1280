/*
 * Carries a request through the redirects its policy allows and returns the last answer, or the
 * reason there is none. `create` hands out a client only once the driver that every hop runs on
 * exists. `send` fixes the deadline and calls `exchange`, which checks the headers and parses the
 * address once, then loops. Each round checks the scheme, performs one hop, and either returns its
 * answer or rewrites the method, body, headers and address for the next.
 */
#include "http/client.hpp"

#include "http/detail/extra_ca.hpp"
#include "http/detail/multi_driver.hpp"
#include "http/detail/transfer.hpp"
#include "http/header_rules.hpp"
#include "http/url_rules.hpp"

namespace vorlane::http {

// Shared by all copies of a client. Members are destroyed in reverse order, so `driver` goes
// before the certificates.
struct Client::Impl {
    ClientOptions options;
    std::shared_ptr<const detail::ExtraCertificates> extra_ca;
    // Optional because its set-up can fail. `exchange` dereferences it unchecked, relying on
    // `create` to return no client without it.
    std::optional<detail::MultiDriver> driver;

    boost::asio::awaitable<Result<Response, TransferError>> exchange(
        Request request, std::chrono::steady_clock::time_point deadline);
};

namespace {

// Other 3xx statuses, such as 304, count as final answers.
bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where an answer sends the request next under `policy`, or nothing when it is not followed.
std::optional<UrlParts> redirect_target(const RedirectPolicy& policy, long status,
                                        std::string_view location, const UrlParts& current,
                                        const UrlParts& origin) {
    if (policy.max_follow == 0 || !is_redirect(status) || location.empty())
        return std::nullopt;
    // A relative location is resolved against the hop that sent it, but origins are compared with
    // the request's first address. A location that cannot be resolved counts as not followed, so
    // the redirect answer itself is returned.
    auto target = resolve_url(current, location);
    if (!target || (!policy.other_origins && !same_origin(*target, origin)))
        return std::nullopt;
    return target;
}

// Returns the first bad header, or nothing when all may be sent. The message gives the name but
// not the value, which may be a credential.
std::optional<TransferError> check_headers(const std::vector<Header>& headers) {
    for (const auto& header : headers) {
        if (!valid_header_name(header.name) || !valid_header_value(header.value))
            return TransferError{ErrorKind::invalid_request,
                                 "the header " + header.name + " is not valid"};
    }
    return std::nullopt;
}

}  // namespace

boost::asio::awaitable<Result<Response, TransferError>> Client::Impl::exchange(
    Request request, std::chrono::steady_clock::time_point deadline) {
    if (auto bad = check_headers(request.headers))
        co_return fail(std::move(*bad));
    auto first = parse_url(request.url);
    if (!first)
        co_return fail(TransferError{ErrorKind::invalid_request, "not a valid address"});

    const UrlParts origin = *first;
    // Only the headers and body are moved out of `request`; its body cap and error-body flag are
    // still read in each round.
    detail::Hop hop{request.method, *first, std::move(request.headers), std::move(request.body)};
    for (unsigned followed = 0;; ++followed) {
        // Checked before every hop, so nothing is ever sent to an address the client may not reach.
        if (!scheme_allowed(hop.url, options.allow_loopback_http))
            co_return fail(TransferError{ErrorKind::scheme_refused,
                                         "the address " + hop.url.url + " is not allowed"});
        detail::HopSettings settings;
        settings.user_agent = options.user_agent;
        settings.allow_loopback_http = options.allow_loopback_http;
        settings.extra_ca = extra_ca;
        // One deadline for every hop: a redirect does not start the time again.
        settings.deadline = deadline;
        settings.connect_timeout = options.connect_timeout;
        settings.body_cap = request.body_cap;
        settings.read_error_bodies = request.read_error_bodies;
        // Lets the hop ask, from status and location, whether its answer will be followed. It uses
        // the same function as the check after the hop, so the two agree. The captures are copies,
        // independent of the later change to `hop.url`.
        settings.follows = [policy = options.redirects, current = hop.url, origin](
                               long status, std::string_view location) {
            return redirect_target(policy, status, location, current, origin).has_value();
        };
        // The hop keeps what it sends; a redirect may need the method and body again.
        auto performing = detail::perform_hop(*driver, hop, std::move(settings));
        auto answer = co_await std::move(performing);
        if (!answer)
            co_return fail(std::move(answer).error());
        auto target =
            redirect_target(options.redirects, answer->status, answer->location, hop.url, origin);
        if (!target)
            co_return Response{answer->status, std::move(answer->content_type),
                               std::move(answer->body), answer->body_read};
        // `followed` counts the redirects already taken. With `max_follow` 2, rounds 0 and 1 may
        // move on, and a redirect in round 2 fails. A policy of 0 never gets here, as
        // `redirect_target` then returns nothing.
        if (followed == options.redirects.max_follow)
            co_return fail(TransferError{ErrorKind::too_many_redirects, "too many redirects"});
        const long status = answer->status;
        // A 303 turns any method into GET, and 301 and 302 do so for POST. 307 and 308 repeat the
        // method and body unchanged.
        if (status == 303 || (hop.method == Method::post && (status == 301 || status == 302))) {
            hop.method = Method::get;
            hop.body.clear();
        }
        // Cleared for good: a later redirect back to the first origin does not restore the
        // headers. This must precede the next line, which moves `target` away.
        if (!same_origin(*target, origin))
            hop.headers.clear();
        hop.url = std::move(*target);
    }
}

Request Request::get(std::string url, std::uint64_t body_cap) {
    Request request;
    request.url = std::move(url);
    request.body_cap = body_cap;
    return request;
}

// Unlike `get`, sets the method, since a Request starts out as GET.
Request Request::post(std::string url, std::vector<Header> headers, std::string body,
                      std::uint64_t body_cap) {
    Request request;
    request.method = Method::post;
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    request.body_cap = body_cap;
    return request;
}

Result<Client, TransferError> Client::create(ClientOptions options,
                                             const boost::asio::any_io_executor& reactor) {
    auto impl = std::make_shared<Impl>();
    impl->driver = detail::MultiDriver::create(reactor);
    if (!impl->driver)
        return fail(TransferError{ErrorKind::other, "libcurl could not be set up"});
    // Read before `options` is moved into the client below. Any failure here discards the
    // half-built `impl`.
    if (options.extra_ca_file) {
        auto loaded = detail::ExtraCertificates::load(*options.extra_ca_file);
        if (!loaded)
            return fail(TransferError{ErrorKind::other, std::move(loaded).error()});
        impl->extra_ca = std::move(*loaded);
    }
    impl->options = std::move(options);
    return Client(std::move(impl));
}

boost::asio::awaitable<Result<Response, TransferError>> Client::send(Request request) const {
    // Every limit counts from here, not from when a transfer first touches the network.
    const auto deadline = std::chrono::steady_clock::now() + impl_->options.total_timeout;
    // `exchange` works through a plain `this`, so this copy in the coroutine's frame keeps the
    // Impl alive even if the Client is destroyed while the request waits.
    auto impl = impl_;
    auto exchanging = impl->exchange(std::move(request), deadline);
    co_return co_await std::move(exchanging);
}

const ClientOptions& Client::options() const {
    return impl_->options;
}

}  // namespace vorlane::http
