/*
 * Builds client messages as byte strings, sends them over a blocking TCP socket and takes the
 * server's replies apart. Replies pass from read_exact through read_message to read_until_ready,
 * and the parsing functions then work on the stored message bodies without touching the socket.
 * The methods share one descriptor, fd_, which is -1 when there is no connection. A session starts
 * with log_in, or a hand-made startup packet, before any query. Reads carry a time limit, so a
 * silent server makes them fail instead of hanging the test.
 */
#include "wire_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "double_process.hpp"

namespace vorlane::double_engine::testing {

namespace {

// Writes the most significant byte first, as the protocol demands: 8 becomes 00 00 00 08. Going
// through an unsigned type keeps the shifts free of sign effects for negative values.
void append_int32(std::string& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((bits >> shift) & 0xff));
    }
}

// Messages sent before the session starts have no type byte. The length counts itself and the
// code, 4 bytes each, so an SSL request with nothing after the code has length 8.
std::string untyped_message(std::int32_t code, const std::string& rest) {
    std::string out;
    append_int32(out, static_cast<std::int32_t>(8 + rest.size()));
    append_int32(out, code);
    return out + rest;
}

}  // namespace

std::string startup_packet(const std::map<std::string, std::string>& parameters) {
    std::string rest;
    for (const auto& [name, value] : parameters) {
        // The zeros are added as characters; a "\0" string literal would count as empty and add
        // nothing.
        rest += name + '\0' + value + '\0';
    }
    // An empty name ends the parameter list.
    rest.push_back('\0');
    // 196608 is 3 shifted left by 16 bits, which is protocol version 3.0.
    return untyped_message(196608, rest);
}

std::string ssl_request() {
    return untyped_message(80877103, "");
}

std::string gssenc_request() {
    return untyped_message(80877104, "");
}

// The two numbers are those the server handed out at login, which log_in keeps. The server matches
// them to find the session to cancel.
std::string cancel_request(std::int32_t process_id, std::int32_t secret) {
    std::string rest;
    append_int32(rest, process_id);
    append_int32(rest, secret);
    return untyped_message(80877102, rest);
}

std::string raw_message(char type, const std::string& body) {
    std::string out(1, type);
    // The length counts itself but not the type byte: "SELECT 1" with its zero is a body of 9, so
    // the length says 13 and 14 bytes are sent.
    append_int32(out, static_cast<std::int32_t>(4 + body.size()));
    return out + body;
}

std::string query_message(const std::string& sql) {
    return raw_message('Q', sql + '\0');
}

std::string terminate_message() {
    return raw_message('X', "");
}

std::int32_t int32_at(const std::string& data, std::size_t at) {
    // Read as unsigned bytes, since a plain char of 0xff could widen to a negative number and
    // spoil the higher bits. Four bytes must be present from `at` on.
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data() + at);
    return static_cast<std::int32_t>((std::uint32_t{bytes[0]} << 24) |
                                     (std::uint32_t{bytes[1]} << 16) |
                                     (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]});
}

std::vector<std::optional<std::string>> data_row_cells(const Message& row) {
    std::vector<std::optional<std::string>> cells;
    const int count =
        (static_cast<unsigned char>(row.body[0]) << 8) | static_cast<unsigned char>(row.body[1]);
    std::size_t at = 2;
    for (int i = 0; i < count; ++i) {
        const std::int32_t length = int32_at(row.body, at);
        at += 4;
        // A length of -1 marks NULL and has no value bytes after it, so the position moves past
        // the length alone. A length of 0 is an empty string instead.
        if (length < 0) {
            cells.emplace_back(std::nullopt);
            continue;
        }
        cells.emplace_back(row.body.substr(at, static_cast<std::size_t>(length)));
        at += static_cast<std::size_t>(length);
    }
    return cells;
}

std::vector<std::string> row_description_names(const Message& description) {
    std::vector<std::string> names;
    const int count = (static_cast<unsigned char>(description.body[0]) << 8) |
                      static_cast<unsigned char>(description.body[1]);
    std::size_t at = 2;
    for (int i = 0; i < count; ++i) {
        const std::size_t end = description.body.find('\0', at);
        names.push_back(description.body.substr(at, end - at));
        // Steps over the name's zero byte and the fixed fields behind it, 4 + 2 + 4 + 2 + 4 + 2 =
        // 18 bytes.
        at = end + 1 + 18;  // table oid, column, type oid, length, modifier, format
    }
    return names;
}

std::map<char, std::string> report_fields(const Message& report) {
    std::map<char, std::string> fields;
    std::size_t at = 0;
    // Each field is a code letter followed by zero-terminated text, and a zero in place of a
    // letter ends the list.
    while (at < report.body.size() && report.body[at] != '\0') {
        const char code = report.body[at];
        const std::size_t end = report.body.find('\0', at + 1);
        fields[code] = report.body.substr(at + 1, end - at - 1);
        at = end + 1;
    }
    return fields;
}

std::string message_types(const std::vector<Message>& messages) {
    std::string types;
    for (const Message& message : messages) {
        types.push_back(message.type);
    }
    return types;
}

WireClient::WireClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // If socket() failed, fd_ is -1 and connect fails as well, so both failures end here and leave
    // connected() false.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close();
        return;
    }
    timeval limit{};
    // The limit is in milliseconds and timeval wants seconds and microseconds: 2500 would become 2
    // and 500000.
    limit.tv_sec = kLimits.read.count() / 1000;
    limit.tv_usec = (kLimits.read.count() % 1000) * 1000;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

WireClient::~WireClient() {
    close();
}

void WireClient::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Makes a second call harmless, as when a test closes the client and the destructor
        // follows.
        fd_ = -1;
    }
}

bool WireClient::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns writing to a closed connection into an error return; otherwise
        // SIGPIPE would end the test process. The call may take only part of the bytes, hence the
        // loop.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool WireClient::send_slowly(const std::string& bytes, std::chrono::microseconds pause) {
    for (const char byte : bytes) {
        if (!send(std::string(1, byte))) {
            return false;
        }
        std::this_thread::sleep_for(pause);
    }
    return true;
}

bool WireClient::read_exact(char* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::recv(fd_, data + got, size - got, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the server closed the connection; a negative result is an error or the read
        // limit running out. Bytes already received are then given up.
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<char> WireClient::read_byte() {
    char byte = 0;
    if (!read_exact(&byte, 1)) {
        return std::nullopt;
    }
    return byte;
}

std::optional<Message> WireClient::read_message() {
    char header[5];
    if (fd_ < 0 || !read_exact(header, sizeof header)) {
        return std::nullopt;
    }
    const std::int32_t length = int32_at(std::string(header + 1, 4), 0);
    // The length on the wire includes its own 4 bytes, so a length of 13 leaves a body of 9.
    Message message{header[0], std::string(static_cast<std::size_t>(length) - 4, '\0')};
    if (!read_exact(message.body.data(), message.body.size())) {
        return std::nullopt;
    }
    return message;
}

std::vector<Message> WireClient::read_until_ready() {
    std::vector<Message> messages;
    while (auto message = read_message()) {
        messages.push_back(std::move(*message));
        if (messages.back().type == 'Z') {
            break;
        }
    }
    return messages;
}

bool WireClient::closed_by_server() {
    char byte = 0;
    // Only an orderly end gives 0. A waiting byte gives 1 and is consumed, and a timeout gives -1,
    // so both count as not closed; read pending messages first.
    return ::recv(fd_, &byte, 1, 0) == 0;
}

bool WireClient::log_in() {
    if (!send(startup_packet({{"user", "vorlane"}, {"database", "vorlane"}}))) {
        return false;
    }
    const auto messages = read_until_ready();
    for (const Message& message : messages) {
        // The key message holds the process id in its first 4 bytes and the secret in the next 4.
        if (message.type == 'K') {
            process_id_ = int32_at(message.body, 0);
            secret_ = int32_at(message.body, 4);
        }
    }
    // A refused login ends without a 'Z', so the last message decides.
    return !messages.empty() && messages.back().type == 'Z';
}

std::vector<Message> WireClient::query(const std::string& sql) {
    if (!send(query_message(sql))) {
        return {};
    }
    return read_until_ready();
}

}  // namespace vorlane::double_engine::testing
