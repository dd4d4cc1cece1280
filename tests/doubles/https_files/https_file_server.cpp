/*
 * Answers HTTPS requests on loopback with scripted replies and keeps a log of what was asked. The
 * acceptor's thread runs the connection coroutines, which parse a request, log it and look up its
 * reply in one step, then write the answer as raw bytes, so that a script can misstate the length
 * or stall. The test scripts replies and reads the log from its own thread, and the mutex guards
 * the reply map and the log between the two. The certificate has to be in the TLS context before
 * the acceptor starts.
 */
#include "https_file_server.hpp"

#include "loopback_acceptor.hpp"
#include "self_signed.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <mutex>

namespace vorlane::doubles {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

std::string lower(std::string text) {
    // tolower is undefined for negative values, which a plain char can hold, hence the unsigned
    // char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Chunk sizes are written in hexadecimal: 26 bytes become "1a".
std::string hex(std::size_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%zx", value);
    return text;
}

// The answer's bytes: status line, headers, the length as scripted, the body.
std::string answer_bytes(const Reply& reply) {
    const auto reason = beast::http::obsolete_reason(beast::http::int_to_status(reply.status));
    std::string out =
        "HTTP/1.1 " + std::to_string(reply.status) + " " + std::string(reason) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    const bool bodiless = reply.status == 204 || reply.status == 304;
    if (reply.chunked) {
        out += "Transfer-Encoding: chunked\r\n\r\n";
        // A chunk of size zero ends the body, so an empty body must not write a chunk of its own.
        // The body "hello" goes out as size 5, the five bytes, then the closing 0.
        if (!reply.body.empty())
            out += hex(reply.body.size()) + "\r\n" + reply.body + "\r\n";
        out += "0\r\n\r\n";
        return out;
    }
    // A declared length wins over the real size: 100 declared for a body of 10 bytes leaves the
    // client waiting for 90 more.
    if (!bodiless)
        out +=
            "Content-Length: " + std::to_string(reply.declared_length.value_or(reply.body.size())) +
            "\r\n";
    out += "\r\n";
    if (!bodiless)
        out += reply.body;
    return out;
}

}  // namespace

// Names are compared exactly, so a capital letter in `name` finds nothing. Of a repeated header,
// the first value is returned.
std::optional<std::string> LoggedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (key == name)
            return value;
    return std::nullopt;
}

Reply Reply::ok(std::string body, std::string content_type) {
    Reply reply;
    reply.body = std::move(body);
    reply.headers.emplace_back("Content-Type", std::move(content_type));
    return reply;
}

Reply Reply::with_status(unsigned status, std::string body) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

Reply Reply::redirect(unsigned status, std::string location) {
    Reply reply;
    reply.status = status;
    reply.headers.emplace_back("Location", std::move(location));
    return reply;
}

struct HttpsFileServer::Impl {
    asio::ssl::context tls{asio::ssl::context::tls_server};
    std::filesystem::path ca;
    mutable std::mutex mutex;
    std::map<std::string, Reply, std::less<>> replies;
    std::vector<LoggedRequest> log;
    // Last: its coroutines use everything above.
    std::unique_ptr<LoopbackAcceptor> acceptor;

    // Looks up and logs under one lock and returns a copy, so a later serve() cannot change a
    // reply that a coroutine is still sending. The lookup has to come before the push_back, which
    // moves the target out of `entry`.
    Reply record(LoggedRequest entry) {
        std::lock_guard lock(mutex);
        auto found = replies.find(entry.target);
        log.push_back(std::move(entry));
        return found != replies.end() ? found->second : Reply::with_status(404, "not here");
    }

    // Serves one connection, request after request, until the client does not want it kept open or
    // an exception ends it. No lock is held across a co_await: record() has released the mutex
    // before it returns.
    asio::awaitable<void> serve(tcp::socket socket) {
        asio::ssl::stream<tcp::socket> stream(std::move(socket), tls);
        try {
            co_await stream.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
            // Declared outside the loop because a read can take in bytes of the following request,
            // which the next pass needs.
            beast::flat_buffer buffer;
            for (;;) {
                beast::http::request<beast::http::string_body> request;
                co_await beast::http::async_read(stream, buffer, request, asio::use_awaitable);
                LoggedRequest entry;
                entry.method = std::string(request.method_string());
                entry.target = std::string(request.target());
                for (const auto& field : request)
                    entry.headers.emplace_back(lower(std::string(field.name_string())),
                                               std::string(field.value()));
                entry.body = request.body();
                // Logged before anything is sent, so a client that has its answer finds its
                // request in the log.
                const Reply reply = record(std::move(entry));
                if (reply.stall_before_head)
                    co_await wait_until_stopped();
                if (reply.delay_before_head.count() > 0) {
                    asio::steady_timer timer(stream.get_executor(), reply.delay_before_head);
                    co_await timer.async_wait(asio::use_awaitable);
                }
                // asio::buffer only refers to the string, so the string has to live until the
                // write completes.
                const std::string bytes = answer_bytes(reply);
                co_await asio::async_write(stream, asio::buffer(bytes), asio::use_awaitable);
                if (reply.stall_after_body)
                    co_await wait_until_stopped();
                if (!request.keep_alive())
                    break;
            }
        } catch (const std::exception&) {
            // The client went away or broke the exchange: the connection simply ends.
        }
    }
};

HttpsFileServer::HttpsFileServer(const std::filesystem::path& folder)
    : impl_(std::make_unique<Impl>()) {
    const SelfSigned made = make_self_signed();
    impl_->ca = folder / "ca.pem";
    // The temporary stream closes at the end of this statement, so its data is flushed before the
    // server accepts anyone.
    std::ofstream(impl_->ca, std::ios::binary) << made.certificate_pem;
    impl_->tls.use_certificate_chain(asio::buffer(made.certificate_pem));
    impl_->tls.use_private_key(asio::buffer(made.private_key_pem), asio::ssl::context::pem);
    // The last step, since connections can arrive from here on. The raw pointer stays valid: Impl
    // lives on the heap and destroys its acceptor before its other members.
    impl_->acceptor = std::make_unique<LoopbackAcceptor>(
        [impl = impl_.get()](tcp::socket socket) { return impl->serve(std::move(socket)); });
}

HttpsFileServer::~HttpsFileServer() = default;

std::string HttpsFileServer::base_url() const {
    return "https://127.0.0.1:" + std::to_string(port());
}

std::uint16_t HttpsFileServer::port() const {
    return impl_->acceptor->port();
}

const std::filesystem::path& HttpsFileServer::ca_file() const {
    return impl_->ca;
}

void HttpsFileServer::serve(const std::string& target, Reply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->replies.insert_or_assign(target, std::move(reply));
}

std::vector<LoggedRequest> HttpsFileServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

// Compares the whole target, query included: "/a?x=1" does not count for "/a".
std::size_t HttpsFileServer::count(std::string_view target) const {
    std::lock_guard lock(impl_->mutex);
    return static_cast<std::size_t>(
        std::count_if(impl_->log.begin(), impl_->log.end(),
                      [&](const LoggedRequest& entry) { return entry.target == target; }));
}

std::size_t HttpsFileServer::connections() const {
    return impl_->acceptor->connections();
}

}  // namespace vorlane::doubles
