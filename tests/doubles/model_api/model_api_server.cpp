/*
 * Accepts loopback connections on one background thread and plays scripted replies to the requests
 * that arrive on them. Each connection runs as its own coroutine: it reads a request, logs it and
 * takes the next reply in one locked step, optionally waits, builds the answer, writes it and
 * records the outcome. A conversation with unanswered tool calls is refused with 400 and uses up
 * no reply. The script, the log and the connection count are shared with the threads that call the
 * public methods, so they are touched only under the mutex, and every change of the log wakes
 * waiters.
 */
#include "model_api_server.hpp"

#include "api_replies.hpp"
#include "scenario.hpp"
#include "self_signed.hpp"
#include "tool_pairing.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

namespace vorlane::doubles {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

// Requests as large as any conversation the workbench sends.
constexpr std::uint64_t kRequestBodyLimit = std::uint64_t{64} << 20;
// Filler bodies go out in pieces of this size, so even a body of several gigabytes is never held
// in memory as a whole.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

std::string lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The search resumes behind the inserted text, so a replacement that itself contains `from` is not
// expanded again. An empty `from` would match at every position without end, hence the early
// return.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    if (from.empty())
        return text;
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Gives the chunk size as chunked encoding wants it, in hexadecimal without a prefix: 1048576
// becomes "100000".
std::string hex(std::size_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%zx", value);
    return text;
}

// Watches a socket for the client leaving while the server waits: any readable event (data, a
// TLS close, end of stream) counts, since a client waiting for its answer sends nothing.
struct LeaveWatch {
    explicit LeaveWatch(const asio::any_io_executor& executor) : timer(executor) {}
    asio::steady_timer timer;
    bool left = false;
};

// Waits `limit` (for ever when absent); true when the client left first.
asio::awaitable<bool> wait_or_leave(tcp::socket& socket,
                                    std::optional<std::chrono::milliseconds> limit) {
    // Shared with the read handler below, because cancelling the socket only queues that handler:
    // it can still run after this coroutine has returned.
    auto watch = std::make_shared<LeaveWatch>(socket.get_executor());
    if (limit)
        watch->timer.expires_after(*limit);
    else
        watch->timer.expires_at(asio::steady_timer::time_point::max());
    // Waiting for readability takes no bytes from the socket, so whatever arrived is still there
    // for the stream. Cancelling the timer is what wakes the coroutine.
    socket.async_wait(tcp::socket::wait_read, [watch](boost::system::error_code error) {
        if (!error) {
            watch->left = true;
            watch->timer.cancel();
        }
    });
    // as_tuple delivers a cancelled timer as an error code instead of an exception. Both endings
    // continue here and are told apart by `left`.
    co_await watch->timer.async_wait(asio::as_tuple(asio::use_awaitable));
    // The limit passed first, so the read wait is withdrawn before the answer is written. The
    // session has no other operation pending on this socket.
    if (!watch->left)
        socket.cancel();
    co_return watch->left;
}

// A reply ready to go out: head fields and the body, or the size of a body made of filler.
struct Answer {
    unsigned status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::optional<std::uint64_t> filler_bytes;
    bool chunked = false;
    bool cut_body = false;
};

// Builds the status line and headers up to the empty line. For a cut body the declared length is
// 1000 too large: 20 bytes of body are announced as 1020. A chunked answer declares no length at
// all.
std::string head_bytes(const Answer& answer, std::uint64_t body_size) {
    const auto reason = beast::http::obsolete_reason(beast::http::int_to_status(answer.status));
    std::string out =
        "HTTP/1.1 " + std::to_string(answer.status) + " " + std::string(reason) + "\r\n";
    for (const auto& [name, value] : answer.headers)
        out += name + ": " + value + "\r\n";
    if (answer.chunked)
        out += "Transfer-Encoding: chunked\r\n";
    else
        out +=
            "Content-Length: " + std::to_string(body_size + (answer.cut_body ? 1000 : 0)) + "\r\n";
    return out + "\r\n";
}

template <typename Stream>
asio::awaitable<void> write_text(Stream& stream, const std::string& text) {
    // The buffer only refers to `text`, so the caller's string has to live until the write
    // completes.
    co_await asio::async_write(stream, asio::buffer(text), asio::use_awaitable);
}

// Sends "hello" as "5\r\nhello\r\n" when chunked and as it stands otherwise. An empty piece must
// be skipped, since a chunk of size 0 would tell the client that the body is over.
template <typename Stream>
asio::awaitable<void> write_body_piece(Stream& stream, const Answer& answer,
                                       const std::string& piece) {
    if (piece.empty())
        co_return;
    if (answer.chunked) {
        const std::string framed = hex(piece.size()) + "\r\n" + piece + "\r\n";
        co_await write_text(stream, framed);
    } else {
        co_await write_text(stream, piece);
    }
}

template <typename Stream>
asio::awaitable<void> write_answer(Stream& stream, const Answer& answer) {
    const std::uint64_t size = answer.filler_bytes.value_or(answer.body.size());
    // Every awaited call gets named values: g++ 12 can destroy a temporary of a co_await twice.
    const std::string head = head_bytes(answer, size);
    co_await write_text(stream, head);
    if (answer.filler_bytes) {
        // One block serves all full pieces and only the last may be shorter: 2621440 bytes go out
        // as 1048576, 1048576 and 524288.
        const std::string chunk(kChunkBytes, 'x');
        for (std::uint64_t left = *answer.filler_bytes; left > 0;) {
            const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunkBytes));
            const std::string piece = part == kChunkBytes ? chunk : chunk.substr(0, part);
            co_await write_body_piece(stream, answer, piece);
            left -= part;
        }
    } else {
        co_await write_body_piece(stream, answer, answer.body);
    }
    // A cut chunked body leaves out the closing chunk, so the client sees the connection end in
    // the middle of the body.
    if (answer.chunked && !answer.cut_body) {
        const std::string last_chunk = "0\r\n\r\n";
        co_await write_text(stream, last_chunk);
    }
}

}  // namespace

// Compares exactly, so `name` must be in lower case, as the session stores the names. Of a
// repeated header the first value is returned.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

nlohmann::json RecordedRequest::json_body() const {
    // The third argument turns off exceptions: bad input gives a discarded value, which becomes
    // null here.
    auto parsed = nlohmann::json::parse(body, nullptr, false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

nlohmann::json RecordedRequest::record() const {
    nlohmann::json names = nlohmann::json::object();
    // A repeated header keeps its last value here, since a JSON object holds one value per name.
    for (const auto& [key, value] : headers)
        names[key] = value;
    // A body that is not JSON is recorded as a plain string, so the record line always has a body
    // member.
    const auto parsed = nlohmann::json::parse(body, nullptr, false);
    return {{"method", method},
            {"target", target},
            {"api", api},
            {"headers", std::move(names)},
            {"body", parsed.is_discarded() ? nlohmann::json(body) : parsed}};
}

// The state shared by the server's thread and the callers. `mutex` guards `script`, `log` and
// `accepted`; the options and the TLS context are set up before the thread starts.
struct ModelApiServer::Impl {
    ModelApiOptions options;
    // Declared before the io_context: the streams of its pending coroutines use it.
    asio::ssl::context tls{asio::ssl::context::tls_server};
    asio::io_context io;
    tcp::acceptor acceptor{io};
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::deque<ScriptedReply> script;
    std::vector<RecordedRequest> log;
    std::size_t accepted = 0;
    std::thread thread;

    std::string base_url() const {
        // The port is asked of the acceptor, not taken from the options, so port 0 gives the one
        // the system chose.
        return std::string(options.tls ? "https" : "http") +
               "://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
    }

    // Records an arriving request and, unless it is refused, takes the reply meant for it.
    std::pair<std::size_t, std::optional<ScriptedReply>> arrive(RecordedRequest request,
                                                                bool take_reply) {
        // The stream closes at the end of this block, so the line is written out before the
        // request shows up in the log and wakes a waiter.
        if (options.record_file) {
            std::ofstream out(*options.record_file, std::ios::app | std::ios::binary);
            out << request.record().dump() << '\n';
        }
        std::lock_guard lock(mutex);
        log.push_back(std::move(request));
        std::optional<ScriptedReply> next;
        // A refused request leaves the script alone, so the reply goes to the next request that is
        // accepted. With an empty script nothing is returned and `prepare` answers 500.
        if (take_reply && !script.empty()) {
            next = std::move(script.front());
            script.pop_front();
        }
        changed.notify_all();
        return {log.size() - 1, std::move(next)};
    }

    // `index` comes from `arrive`. It stays valid while other connections add requests, because
    // the log only grows; a reference into the vector would not.
    void settle(std::size_t index, const char* outcome) {
        std::lock_guard lock(mutex);
        log[index].outcome = outcome;
        changed.notify_all();
    }

    Answer prepare(ModelApi api, const std::optional<ScriptedReply>& scripted,
                   const std::string& key) const {
        Answer answer;
        if (!scripted) {
            answer.status = 500;
            answer.headers.emplace_back("Content-Type", "application/json");
            answer.body =
                error_body(api, 500, "the model API double has no scripted reply left").dump();
            return answer;
        }
        const ScriptedReply& reply = *scripted;
        auto fill = [&](std::string text) {
            return replace_all(replace_all(std::move(text), "{{key}}", key), "{{base}}",
                               base_url());
        };
        answer.status = reply.status;
        answer.chunked = reply.chunked;
        answer.cut_body = reply.cut_body;
        for (const auto& [name, value] : reply.headers)
            answer.headers.emplace_back(name, fill(value));
        // A redirect ends here without a content type and with an empty body, whatever else the
        // reply sets.
        if (reply.redirect) {
            answer.headers.emplace_back("Location", fill(*reply.redirect));
            return answer;
        }
        answer.headers.emplace_back("Content-Type", reply.content_type);
        // The first member that is set wins, so `body` is ignored next to `body_text`. Filler has
        // no placeholders to fill. A model answer for an unknown API is sent with 404 in place of
        // the scripted status.
        if (reply.oversize_bytes)
            answer.filler_bytes = reply.oversize_bytes;
        else if (reply.body_text)
            answer.body = fill(*reply.body_text);
        else if (reply.body)
            answer.body = fill(reply.body->dump());
        else if (api == ModelApi::unknown)
            answer.status = 404, answer.body = answer_body(api, reply).dump();
        else
            answer.body = fill(answer_body(api, reply).dump());
        return answer;
    }

    static Answer refused(ModelApi api, const std::string& message) {
        Answer answer;
        answer.status = 400;
        answer.headers.emplace_back("Content-Type", "application/json");
        answer.body = error_body(api, 400, message).dump();
        return answer;
    }

    // Hands each connection to its own coroutine and goes straight back to accepting, so a stalled
    // reply on one connection does not hold up the others.
    asio::awaitable<void> accept_loop() {
        for (;;) {
            tcp::socket socket = co_await acceptor.async_accept(asio::use_awaitable);
            // A head and its body go out in separate writes; neither waits for the other's ACK.
            socket.set_option(tcp::no_delay(true));
            {
                // Counted before any handshake or request, so a connection that never sends
                // anything is included.
                std::lock_guard lock(mutex);
                ++accepted;
            }
            if (options.tls)
                asio::co_spawn(io, serve_tls(std::move(socket)), asio::detached);
            else
                asio::co_spawn(io, serve_plain(std::move(socket)), asio::detached);
        }
    }

    asio::awaitable<void> serve_plain(tcp::socket socket) {
        try {
            // The session takes the stream it talks through and the socket it watches for a
            // leaving client. Without TLS they are the same object.
            co_await session(socket, socket);
        } catch (const std::exception&) {
            // The client went away or broke the exchange: the connection simply ends.
        }
    }

    asio::awaitable<void> serve_tls(tcp::socket socket) {
        asio::ssl::stream<tcp::socket> stream(std::move(socket), tls);
        try {
            // A client that rejects the certificate ends the coroutine here: the connection has
            // been counted, but no request is logged.
            co_await stream.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
            co_await session(stream, stream.next_layer());
        } catch (const std::exception&) {
            // As above.
        }
    }

    template <typename Stream>
    asio::awaitable<void> session(Stream& stream, tcp::socket& socket) {
        // Lives as long as the connection, because a read may take in bytes of the following
        // request. The parser is made anew in each round, as it holds a single message.
        beast::flat_buffer buffer;
        for (;;) {
            beast::http::request_parser<beast::http::string_body> parser;
            parser.body_limit(kRequestBodyLimit);
            // Throws when the client closes the connection or the body exceeds the limit. That is
            // the usual way out of the loop on a kept-alive connection.
            co_await beast::http::async_read(stream, buffer, parser, asio::use_awaitable);
            const auto& request = parser.get();
            RecordedRequest entry;
            entry.method = std::string(request.method_string());
            entry.target = std::string(request.target());
            const ModelApi api = api_of_target(entry.target);
            entry.api = std::string(api_name(api));
            nlohmann::json header_values = nlohmann::json::object();
            for (const auto& field : request) {
                entry.headers.emplace_back(lower(std::string(field.name_string())),
                                           std::string(field.value()));
                header_values[entry.headers.back().first] = entry.headers.back().second;
            }
            entry.body = request.body();
            const std::string key = key_of_request(api, header_values);
            const bool keep_alive = request.keep_alive();
            // Refused as the APIs refuse it, before any scripted reply is spent.
            const auto refusal = unanswered_tool_calls(api, entry.json_body());
            // `entry` is moved away here, so the key and the refusal have to be worked out from it
            // beforehand.
            auto [index, scripted] = arrive(std::move(entry), !refusal);

            if (scripted && (scripted->stall || scripted->delay.count() > 0)) {
                // A stall overrides any delay and waits without limit, so it can only end with the
                // client leaving and never reaches the writing below.
                const auto limit = scripted->stall ? std::nullopt : std::optional(scripted->delay);
                const bool left = co_await wait_or_leave(socket, limit);
                if (left) {
                    settle(index, "abandoned");
                    co_return;
                }
            }
            const Answer answer = refusal ? refused(api, *refusal) : prepare(api, scripted, key);
            bool written = false;
            // Caught here and not left to the caller, so that a failed write is still settled and
            // the request does not stay "pending".
            try {
                co_await write_answer(stream, answer);
                written = true;
            } catch (const std::exception&) {
            }
            // A cut body counts as "abandoned" even if every byte was written, since the client
            // never got the whole reply.
            settle(index, written && !answer.cut_body ? "answered" : "abandoned");
            // After a cut body the connection must close: kept open, the client would go on
            // waiting for the rest.
            if (!written || answer.cut_body || !keep_alive)
                co_return;
        }
    }
};

// Prepares everything before the thread starts, so a failure to bind or listen throws while there
// is no thread to join. Clients may connect as soon as it returns.
ModelApiServer::ModelApiServer(ModelApiOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    if (impl_->options.tls) {
        // The certificate file is complete before the port opens, so a client can load it once the
        // server exists.
        const SelfSigned made = make_self_signed();
        if (impl_->options.ca_file)
            std::ofstream(*impl_->options.ca_file, std::ios::binary) << made.certificate_pem;
        impl_->tls.use_certificate_chain(asio::buffer(made.certificate_pem));
        impl_->tls.use_private_key(asio::buffer(made.private_key_pem), asio::ssl::context::pem);
    }
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), impl_->options.port);
    impl_->acceptor.open(endpoint.protocol());
    // Lets a fixed port be bound again while connections of an earlier run are still in TIME_WAIT.
    impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    asio::co_spawn(impl_->io, impl_->accept_loop(), asio::detached);
    impl_->thread = std::thread([this] { impl_->io.run(); });
}

// Stopping makes `run` return without finishing open exchanges, stalled ones included. The join
// must come before the members that the thread uses are destroyed.
ModelApiServer::~ModelApiServer() {
    impl_->io.stop();
    impl_->thread.join();
}

std::string ModelApiServer::base_url() const {
    return impl_->base_url();
}

std::uint16_t ModelApiServer::port() const {
    return impl_->acceptor.local_endpoint().port();
}

void ModelApiServer::script(const nlohmann::json& replies) {
    // Read in full before the lock is taken, so a malformed scenario throws and leaves the script
    // as it was.
    auto read = read_scenario(replies);
    std::lock_guard lock(impl_->mutex);
    for (auto& reply : read)
        impl_->script.push_back(std::move(reply));
}

std::vector<RecordedRequest> ModelApiServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

std::size_t ModelApiServer::connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->accepted;
}

bool ModelApiServer::wait_for(const std::function<bool(const std::vector<RecordedRequest>&)>& done,
                              std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex);
    // `done` is checked before the first wait, after each wake-up and once more at the limit. It
    // runs with the mutex held, so it must look only at the log it is given and not call
    // `requests` or `connections`.
    return impl_->changed.wait_for(lock, limit, [&] { return done(impl_->log); });
}

}  // namespace vorlane::doubles
