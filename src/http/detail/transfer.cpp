#include "http/detail/transfer.hpp"

#include "async/oneshot.hpp"
#include "core/text.hpp"
#include "http/detail/curl_handles.hpp"

#include <algorithm>
#include <optional>

namespace vorlane::http::detail {
namespace {

enum class Stop { none, skip_body, too_large };

// What the callbacks of one exchange share.
struct Exchange {
    HopSettings settings;
    CURL* easy = nullptr;
    HopAnswer answer;
    bool head_done = false;  // the final head has arrived; a failure now is the body's
    Stop stop = Stop::none;  // why a callback ended the transfer early
};

// Everything one hop's transfer points at, kept whole until the driver has let go of it.
struct HopTransfer {
    EasyHandle easy;
    HeaderList headers;
    std::string body;  // the POST body libcurl reads from
    Exchange exchange;
    char message[CURL_ERROR_SIZE] = {};
    std::optional<async::OneshotSender<CURLcode>> ended;
};

// Takes the transfer out of the multi handle when the waiting task unwinds before it has ended.
class StopOnUnwind {
  public:
    StopOnUnwind(const MultiDriver& driver, CURL* easy) : driver_(driver), easy_(easy) {}
    ~StopOnUnwind() {
        if (easy_ != nullptr)
            driver_.stop(easy_);
    }
    StopOnUnwind(const StopOnUnwind&) = delete;
    StopOnUnwind& operator=(const StopOnUnwind&) = delete;
    void transfer_ended() { easy_ = nullptr; }

  private:
    const MultiDriver& driver_;
    CURL* easy_;
};

std::string_view trim_line(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Decides at the end of the final head whether the body is wanted.
bool accept_head(Exchange& exchange) {
    long status = 0;
    curl_easy_getinfo(exchange.easy, CURLINFO_RESPONSE_CODE, &status);
    exchange.answer.status = status;
    exchange.head_done = true;
    const HopSettings& settings = exchange.settings;
    if (settings.follows && settings.follows(status, exchange.answer.location)) {
        exchange.stop = Stop::skip_body;
        return false;
    }
    if ((status < 200 || status > 299) && !settings.read_error_bodies) {
        exchange.stop = Stop::skip_body;
        return false;
    }
    curl_off_t declared = -1;
    curl_easy_getinfo(exchange.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    if (settings.body_cap && declared >= 0 &&
        static_cast<std::uint64_t>(declared) > *settings.body_cap) {
        exchange.stop = Stop::too_large;
        return false;
    }
    return true;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        // A new head begins (after an interim 1xx answer): forget the earlier one's headers.
        exchange.answer.content_type.clear();
        exchange.answer.location.clear();
        return length;
    }
    if (trim_line(line).empty()) {
        long status = 0;
        curl_easy_getinfo(exchange.easy, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200)
            return length;  // an interim answer; the real head follows
        return accept_head(exchange) ? length : 0;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return length;
    const auto name = line.substr(0, colon);
    const auto value = trim_line(line.substr(colon + 1));
    if (core::equals_ignoring_ascii_case(name, "content-type"))
        exchange.answer.content_type = value;
    else if (core::equals_ignoring_ascii_case(name, "location"))
        exchange.answer.location = value;
    return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    const auto& cap = exchange.settings.body_cap;
    if (cap && exchange.answer.body.size() + length > *cap) {
        exchange.stop = Stop::too_large;
        return 0;
    }
    exchange.answer.body.append(data, length);
    return length;
}

TransferError classify(CURLcode code, bool head_done, const char* message) {
    std::string detail = message[0] != '\0' ? message : curl_easy_strerror(code);
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return {ErrorKind::timed_out, std::move(detail)};
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_PROXY:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return {ErrorKind::connect_failed, std::move(detail)};
        case CURLE_UNSUPPORTED_PROTOCOL:
            return {ErrorKind::scheme_refused, std::move(detail)};
        case CURLE_URL_MALFORMAT:
            return {ErrorKind::invalid_request, std::move(detail)};
        case CURLE_ABORTED_BY_CALLBACK:
            return {ErrorKind::cancelled, std::move(detail)};
        case CURLE_TOO_MANY_REDIRECTS:
            return {ErrorKind::too_many_redirects, std::move(detail)};
        default:
            return {head_done ? ErrorKind::body_unreadable : ErrorKind::other, std::move(detail)};
    }
}

long millis(std::chrono::steady_clock::duration d) {
    return static_cast<long>(std::max<std::int64_t>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(d).count()));
}

// The request's header lines; false when one cannot be taken.
bool fill_headers(HeaderList& list, const Hop& hop) {
    for (const auto& header : hop.headers) {
        // "Name;" is libcurl's way to send a header with an empty value.
        const std::string line =
            header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
        if (!list.append(line.c_str()))
            return false;
    }
    // No "Expect: 100-continue" round trip before a large body.
    return hop.method != Method::post || list.append("Expect:");
}

// Sets every option of `transfer` for `hop`; false when libcurl refuses one.
bool configure(HopTransfer& transfer, const Hop& hop) {
    CURL* easy = transfer.easy.get();
    const HopSettings& settings = transfer.exchange.settings;
    const char* protocols = settings.allow_loopback_http ? "http,https" : "https";
    const auto remaining = settings.deadline - std::chrono::steady_clock::now();
    const long connect_ms = std::min(millis(settings.connect_timeout), millis(remaining));

    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, hop.url.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, protocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, transfer.message);
    set(CURLOPT_USERAGENT, settings.user_agent.c_str());
    set(CURLOPT_TIMEOUT_MS, millis(remaining));
    set(CURLOPT_CONNECTTIMEOUT_MS, connect_ms);
    set(CURLOPT_HTTPHEADER, transfer.headers.get());
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_HEADERFUNCTION, &on_header);
    set(CURLOPT_HEADERDATA, &transfer.exchange);
    set(CURLOPT_WRITEFUNCTION, &on_body);
    set(CURLOPT_WRITEDATA, &transfer.exchange);
    // A proxy is for the way out of this machine, never for a loopback peer.
    if (is_loopback_host(hop.url.host))
        set(CURLOPT_NOPROXY, "*");
    if (hop.method == Method::post) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.body.size()));
        set(CURLOPT_POSTFIELDS, transfer.body.data());
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    if (ok && settings.extra_ca)
        ok = settings.extra_ca->install(easy) == CURLE_OK;
    return ok;
}

// The hop's outcome once libcurl has ended it with `code`.
Result<HopAnswer, TransferError> outcome(HopTransfer& transfer, CURLcode code) {
    Exchange& exchange = transfer.exchange;
    switch (exchange.stop) {
        case Stop::skip_body:
            exchange.answer.body.clear();
            exchange.answer.body_read = false;
            return std::move(exchange.answer);
        case Stop::too_large:
            return fail(
                TransferError{ErrorKind::body_too_large, "the body is larger than allowed"});
        case Stop::none:
            break;
    }
    if (code != CURLE_OK) {
        long tunnel = 0;
        curl_easy_getinfo(transfer.easy.get(), CURLINFO_HTTP_CONNECTCODE, &tunnel);
        // A proxy that refused the tunnel: the server was never reached.
        if (tunnel != 0 && (tunnel < 200 || tunnel > 299))
            return fail(TransferError{ErrorKind::connect_failed, transfer.message});
        return fail(classify(code, exchange.head_done, transfer.message));
    }
    return std::move(exchange.answer);
}

}  // namespace

boost::asio::awaitable<Result<HopAnswer, TransferError>> perform_hop(MultiDriver driver, Hop hop,
                                                                     HopSettings settings) {
    if (std::chrono::steady_clock::now() >= settings.deadline)
        co_return fail(TransferError{ErrorKind::timed_out, "no time left for the request"});

    auto transfer = std::make_shared<HopTransfer>();
    transfer->easy.reset(curl_easy_init());
    if (!transfer->easy)
        co_return fail(TransferError{ErrorKind::other, "libcurl could not make a handle"});
    if (!fill_headers(transfer->headers, hop))
        co_return fail(TransferError{ErrorKind::other, "out of memory"});
    transfer->body = std::move(hop.body);
    transfer->exchange.settings = std::move(settings);
    transfer->exchange.easy = transfer->easy.get();
    if (!configure(*transfer, hop))
        co_return fail(TransferError{ErrorKind::other, "libcurl refused an option"});

    auto channel = async::oneshot<CURLcode>();
    transfer->ended.emplace(std::move(channel.sender));
    CURL* easy = transfer->easy.get();
    // The driver holds the transfer while it runs, so `raw` lives as long as the call.
    driver.start(easy, transfer, [raw = transfer.get()](CURLcode code) { raw->ended->send(code); });
    StopOnUnwind stop(driver, easy);
    auto ended = co_await channel.receiver.receive();
    stop.transfer_ended();
    if (!ended)
        co_return fail(TransferError{ErrorKind::other, "the transfer was dropped"});
    co_return outcome(*transfer, *ended);
}

}  // namespace vorlane::http::detail
