// A stand-in engine for the window bench, so the real window can read from a real PostgreSQL: it
// answers `--version` as the engine does and, in server mode (`srv --pgsrv.address A
// --pgsrv.port P ...`), relays each connection to the PostgreSQL server on the loopback port named
// by VORLANE_BENCH_PG_PORT. The server's answers pass byte for byte; of the client's messages only
// the readiness probe's SHOW VERSION, which PostgreSQL does not know, is put to it as
// SELECT version(). The bench's bare client reads through the same relay, so both pay its hop.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kSslRequest = 80877103;
constexpr std::uint32_t kGssRequest = 80877104;

bool read_exactly(int fd, void* into, std::size_t size) {
    auto* at = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t got = ::read(fd, at, size);
        if (got <= 0)
            return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

std::uint32_t big_endian(const char* bytes) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    return ntohl(value);
}

void put_big_endian(std::string& out, std::uint32_t value) {
    value = htonl(value);
    out.append(reinterpret_cast<const char*>(&value), 4);
}

bool is_show_version(std::string_view sql) {
    std::string words;
    for (char c : sql) {
        if (c == '\0' || c == ';')
            continue;
        words.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    const auto first = words.find_first_not_of(" \t\r\n");
    const auto last = words.find_last_not_of(" \t\r\n");
    return first != std::string::npos && words.substr(first, last - first + 1) == "SHOW VERSION";
}

// The client's messages to the server: the start-up packets as they are, then each typed message,
// the probe's statement replaced.
void relay_client(int client, int server) {
    for (;;) {  // start-up: packets without a type byte, after any encryption request
        char head[4];
        if (!read_exactly(client, head, 4))
            break;
        const std::uint32_t length = big_endian(head);
        if (length < 8 || length > (1u << 20))
            break;
        std::string packet(head, 4);
        packet.resize(length);
        if (!read_exactly(client, packet.data() + 4, length - 4) ||
            !write_all(server, packet.data(), packet.size()))
            break;
        const std::uint32_t code = big_endian(packet.data() + 4);
        if (code == kSslRequest || code == kGssRequest)
            continue;
        for (;;) {
            char type_and_length[5];
            if (!read_exactly(client, type_and_length, 5))
                break;
            const std::uint32_t size = big_endian(type_and_length + 1);
            if (size < 4)
                break;
            std::string body(size - 4, '\0');
            if (!read_exactly(client, body.data(), body.size()))
                break;
            std::string message(type_and_length, 5);
            if (type_and_length[0] == 'Q' && is_show_version(body)) {
                const std::string sql = std::string("SELECT version() AS version") + '\0';
                message.resize(1);
                put_big_endian(message, static_cast<std::uint32_t>(4 + sql.size()));
                message += sql;
            } else {
                message += body;
            }
            if (!write_all(server, message.data(), message.size()))
                break;
        }
        break;
    }
    ::shutdown(server, SHUT_WR);
}

void relay_server(int server, int client) {
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const ssize_t got = ::read(server, buffer.data(), buffer.size());
        if (got <= 0 || !write_all(client, buffer.data(), static_cast<std::size_t>(got)))
            break;
    }
    ::shutdown(client, SHUT_WR);
}

int connect_loopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

void serve_connection(int client, std::uint16_t upstream) {
    const int server = connect_loopback(upstream);
    if (server < 0) {
        ::close(client);
        return;
    }
    std::thread to_client(relay_server, server, client);
    relay_client(client, server);
    to_client.join();
    ::close(server);
    ::close(client);
}

std::string option(int argc, char** argv, std::string_view name) {
    for (int at = 1; at + 1 < argc; ++at) {
        if (name == argv[at])
            return argv[at + 1];
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "--version") {
        std::printf("vorlane 1.0.0-bench\n");
        return 0;
    }
    const char* upstream_text = std::getenv("VORLANE_BENCH_PG_PORT");
    if (argc < 2 || std::string_view(argv[1]) != "srv" || upstream_text == nullptr)
        return 2;
    const auto upstream = static_cast<std::uint16_t>(std::atoi(upstream_text));
    const auto port =
        static_cast<std::uint16_t>(std::atoi(option(argc, argv, "--pgsrv.port").c_str()));
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0) {
        std::perror("listen");
        return 1;
    }
    std::fprintf(stderr, "relaying 127.0.0.1:%u to PostgreSQL on %u\n", port, upstream);
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0)
            continue;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::thread(serve_connection, client, upstream).detach();
    }
}
