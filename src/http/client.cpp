#include "http/client.hpp"

#include "async/blocking.hpp"
#include "http/detail/extra_ca.hpp"
#include "http/detail/handle_pool.hpp"
#include "http/detail/transfer.hpp"
#include "http/header_rules.hpp"
#include "http/url_rules.hpp"

#include <atomic>

namespace vorlane::http {

struct Client::Impl {
    ClientOptions options;
    boost::asio::any_io_executor pool;
    std::shared_ptr<const detail::ExtraCertificates> extra_ca;
    detail::HandlePool handles;

    Result<Response, TransferError> exchange(const Request& request,
                                             const std::atomic<bool>& cancelled);
};

namespace {

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where an answer sends the request next under `policy`, or nothing when it is not followed.
std::optional<UrlParts> redirect_target(const RedirectPolicy& policy, long status,
                                        std::string_view location, const UrlParts& current,
                                        const UrlParts& origin) {
    if (policy.max_follow == 0 || !is_redirect(status) || location.empty())
        return std::nullopt;
    auto target = resolve_url(current, location);
    if (!target || (!policy.other_origins && !same_origin(*target, origin)))
        return std::nullopt;
    return target;
}

std::optional<TransferError> check_headers(const std::vector<Header>& headers) {
    for (const auto& header : headers) {
        if (!valid_header_name(header.name) || !valid_header_value(header.value))
            return TransferError{ErrorKind::invalid_request,
                                 "the header " + header.name + " is not valid"};
    }
    return std::nullopt;
}

// Gives the handle back to the pool however the request ends.
class BorrowedHandle {
  public:
    explicit BorrowedHandle(detail::HandlePool& pool) : pool_(pool), handle_(pool.take()) {}
    ~BorrowedHandle() { pool_.give_back(std::move(handle_)); }
    BorrowedHandle(const BorrowedHandle&) = delete;
    BorrowedHandle& operator=(const BorrowedHandle&) = delete;
    CURL* get() const { return handle_.get(); }

  private:
    detail::HandlePool& pool_;
    detail::EasyHandle handle_;
};

// Tells a running transfer to stop when the task waiting for it unwinds before it has ended.
class CancelOnUnwind {
  public:
    explicit CancelOnUnwind(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}
    ~CancelOnUnwind() {
        if (flag_)
            flag_->store(true);
    }
    CancelOnUnwind(const CancelOnUnwind&) = delete;
    CancelOnUnwind& operator=(const CancelOnUnwind&) = delete;
    void transfer_ended() { flag_.reset(); }

  private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace

Result<Response, TransferError> Client::Impl::exchange(const Request& request,
                                                       const std::atomic<bool>& cancelled) {
    if (auto bad = check_headers(request.headers))
        return fail(std::move(*bad));
    auto first = parse_url(request.url);
    if (!first)
        return fail(TransferError{ErrorKind::invalid_request, "not a valid address"});
    BorrowedHandle handle(handles);
    if (handle.get() == nullptr)
        return fail(TransferError{ErrorKind::other, "libcurl could not make a handle"});

    const UrlParts origin = *first;
    detail::Hop hop{request.method, *first, request.headers, request.body};
    detail::HopSettings settings;
    settings.options = &options;
    settings.extra_ca = extra_ca.get();
    settings.deadline = std::chrono::steady_clock::now() + options.total_timeout;
    settings.body_cap = request.body_cap;
    settings.read_error_bodies = request.read_error_bodies;
    settings.cancelled = &cancelled;
    settings.follows = [&](long status, std::string_view location) {
        return redirect_target(options.redirects, status, location, hop.url, origin).has_value();
    };

    for (unsigned followed = 0;; ++followed) {
        // Checked before every hop, so nothing is ever sent to an address the client may not reach.
        if (!scheme_allowed(hop.url, options.allow_loopback_http))
            return fail(TransferError{ErrorKind::scheme_refused,
                                      "the address " + hop.url.url + " is not allowed"});
        auto answer = detail::perform_hop(handle.get(), hop, settings);
        if (!answer)
            return fail(std::move(answer).error());
        auto target =
            redirect_target(options.redirects, answer->status, answer->location, hop.url, origin);
        if (!target)
            return Response{answer->status, std::move(answer->content_type),
                            std::move(answer->body), answer->body_read};
        if (followed == options.redirects.max_follow)
            return fail(TransferError{ErrorKind::too_many_redirects, "too many redirects"});
        const long status = answer->status;
        if (status == 303 || (hop.method == Method::post && (status == 301 || status == 302))) {
            hop.method = Method::get;
            hop.body.clear();
        }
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
                                             boost::asio::any_io_executor blocking_pool) {
    if (!detail::curl_ready())
        return fail(TransferError{ErrorKind::other, "libcurl could not be set up"});
    auto impl = std::make_shared<Impl>();
    if (options.extra_ca_file) {
        auto loaded = detail::ExtraCertificates::load(*options.extra_ca_file);
        if (!loaded)
            return fail(TransferError{ErrorKind::other, std::move(loaded).error()});
        impl->extra_ca = std::move(*loaded);
    }
    impl->options = std::move(options);
    impl->pool = std::move(blocking_pool);
    return Client(std::move(impl));
}

boost::asio::awaitable<Result<Response, TransferError>> Client::send(Request request) const {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    CancelOnUnwind guard(cancelled);
    auto work = [impl = impl_, request = std::move(request), cancelled] {
        return impl->exchange(request, *cancelled);
    };
    auto outcome = co_await async::run_blocking(impl_->pool, std::move(work));
    guard.transfer_ended();
    co_return outcome;
}

const ClientOptions& Client::options() const {
    return impl_->options;
}

}  // namespace vorlane::http
