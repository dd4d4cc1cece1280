// Connection start-up: encryption requests, cancel requests and the StartupMessage.
#include <random>

#include <boost/asio/use_awaitable.hpp>

#include "log.hpp"
#include "session.hpp"

namespace vorlane::double_engine {

namespace asio = boost::asio;
using asio::awaitable;

namespace {

// Gives random bits as a signed 32-bit value, so the secret may be negative.
std::int32_t random_secret() {
    std::random_device device;
    return static_cast<std::int32_t>(device());
}

}  // namespace

// Reads packets that have no type byte: a four-byte length that counts itself, then a body that
// begins with a four-byte code. Encryption requests go round the loop again; the other paths end
// in a result, and false makes run close the connection without serving a message.
awaitable<bool> Session::start_up() {
    // At most one SSL and one GSS request may come before the StartupMessage.
    for (int attempt = 0; attempt < 3; ++attempt) {
        char length_bytes[4];
        const bool got_length = co_await read_exact(length_bytes, sizeof length_bytes);
        if (!got_length) {
            co_return false;
        }
        const std::int32_t length = pg::read_int32(length_bytes);
        // Eight bytes is the smallest packet, just the length and the code, so the code can be
        // read below without another size check.
        if (length < 8 || static_cast<std::size_t>(length) > pg::kMaxStartupLength) {
            pg::MessageWriter(out_).error({"FATAL", "08P01", "invalid startup packet length", {}});
            co_await flush();
            co_return false;
        }
        std::string body(static_cast<std::size_t>(length) - 4, '\0');
        const bool got_body = co_await read_exact(body.data(), body.size());
        if (!got_body) {
            co_return false;
        }
        const std::int32_t code = pg::read_int32(body.data());
        if (code == pg::kSslRequest || code == pg::kGssEncRequest) {
            out_.push_back('N');  // plain TCP only
            // The client waits for this single byte before it sends its next packet, so it cannot
            // stay queued.
            const bool written = co_await flush();
            if (!written) {
                co_return false;
            }
            continue;
        }
        if (code == pg::kCancelRequest) {
            // A cancel body is 12 bytes: code, connection id and secret. No reply is queued
            // whether or not it matches, and this connection ends; the statement to stop belongs
            // to another session.
            if (body.size() == 12) {
                const bool found = context_.cancels.cancel(pg::read_int32(body.data() + 4),
                                                           pg::read_int32(body.data() + 8));
                log_line(found ? "cancel request honoured" : "cancel request for no statement");
            }
            co_return false;
        }
        if (code != pg::kProtocol3) {
            pg::MessageWriter(out_).error(
                {"FATAL", "0A000", "unsupported frontend protocol " + std::to_string(code), {}});
            co_await flush();
            co_return false;
        }
        const bool accepted = accept_startup(body.substr(4));
        // Flushed even after a refusal, so the queued FATAL error goes out before run closes the
        // socket.
        const bool written = co_await flush();
        co_return written&& accepted;
    }
    // Reached when all three packets were encryption requests. The loop counts packets, not kinds,
    // so SSL, GSS and StartupMessage just fit.
    co_return false;
}

bool Session::accept_startup(const std::string& body) {
    pg::MessageWriter writer(out_);
    const auto parameters = pg::parse_startup_parameters(body);
    if (!parameters) {
        writer.error({"FATAL", "08P01", "invalid startup packet layout", {}});
        return false;
    }
    const auto user = parameters->find("user");
    if (user == parameters->end() || user->second != "vorlane") {
        const std::string name = user == parameters->end() ? "" : user->second;
        writer.error({"FATAL", "28000", "role \"" + name + "\" does not exist", {}});
        return false;
    }
    const auto database = parameters->find("database");
    // A missing database name means the user name, which the check above has already pinned to
    // this value.
    const std::string database_name = database == parameters->end() ? "vorlane" : database->second;
    if (database_name != "vorlane") {
        writer.error({"FATAL", "3D000", "database \"" + database_name + "\" does not exist", {}});
        return false;
    }
    const std::int32_t secret = random_secret();
    // Registered after the checks, so refused clients are not listed, and before the key is
    // queued, so the client cannot use it too early. The flag passed here is the one that
    // stream_pause and wait read.
    context_.cancels.add(id_, secret, cancel_requested_);
    registered_for_cancel_ = true;

    writer.authentication_ok();
    const auto application = parameters->find("application_name");
    writer.parameter_status("application_name",
                            application == parameters->end() ? "" : application->second);
    writer.parameter_status("client_encoding", "UTF8");
    writer.parameter_status("DateStyle", "ISO, MDY");
    writer.parameter_status("integer_datetimes", "on");
    writer.parameter_status("is_superuser", "off");
    writer.parameter_status("server_encoding", "UTF8");
    writer.parameter_status("server_version", "15.0");
    writer.parameter_status("session_authorization", "vorlane");
    writer.parameter_status("standard_conforming_strings", "on");
    writer.parameter_status("TimeZone", "UTC");
    writer.backend_key_data(id_, secret);
    writer.ready_for_query('I');
    return true;
}

}  // namespace vorlane::double_engine
