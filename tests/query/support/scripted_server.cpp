/*
 * Plays the server side of a fixed conversation to one client on a loopback port. The constructor
 * opens the listener and starts a thread running play(), which goes through the script in order:
 * compare what the client writes, send bytes, or pause until release(). The test and the player
 * share the two flags and the mismatch text under one mutex, with a condition variable to wake the
 * player. The destructor raises both flags and joins the thread.
 */
#include "scripted_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace vorlane::query::testing {

namespace {

// Waits (bounded, so a broken client cannot hang the test) until `fd` can be read.
bool readable_within(int fd, int milliseconds) {
    pollfd waiting{.fd = fd, .events = POLLIN, .revents = 0};
    return ::poll(&waiting, 1, milliseconds) > 0;
}

// Returns fewer bytes than asked when the client closes, fails or stays silent for 30 s; the limit
// applies to each wait, not to the whole read.
std::string read_exactly(int fd, std::size_t count) {
    std::string got;
    while (got.size() < count && readable_within(fd, 30000)) {
        char chunk[4096];
        // Never asks for more than this step needs, so bytes meant for the next step stay in the
        // socket.
        const auto want = std::min(sizeof chunk, count - got.size());
        const ssize_t n = ::recv(fd, chunk, want, 0);
        if (n <= 0)
            break;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
}

void send_all(int fd, const std::string& bytes, bool byte_by_byte) {
    const std::size_t piece = byte_by_byte ? 1 : bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test process.
        if (::send(fd, bytes.data() + at, std::min(piece, bytes.size() - at), MSG_NOSIGNAL) < 0)
            return;
    }
}

}  // namespace

ScriptedServer::ScriptedServer(std::vector<ScriptStep> script, std::optional<std::size_t> cut_at,
                               bool byte_by_byte)
    : script_(std::move(script)), cut_at_(cut_at), byte_by_byte_(byte_by_byte) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    // The bind asked for port 0, so the real number is known only after getsockname.
    port_ = ntohs(address.sin_port);
    // Started last, because play() uses the listener and the script at once.
    player_ = std::thread([this] { play(); });
}

ScriptedServer::~ScriptedServer() {
    {
        // released_ is raised too, or a player paused at a release step would never reach its end
        // and the join would hang.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        released_ = true;
    }
    changed_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    // The listener is closed only after this, since the player may still be using its descriptor.
    player_.join();
    ::close(listener_);
}

void ScriptedServer::release() {
    {
        // The flag is never lowered: a release that comes before its step is not lost, and one
        // call opens all later pauses as well.
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

std::string ScriptedServer::mismatches() {
    std::lock_guard lock(mutex_);
    return mismatches_;
}

void ScriptedServer::play() {
    if (!readable_within(listener_, 30000))
        return;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    // Without this the kernel may merge small writes, which would defeat sending byte by byte.
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    for (std::size_t index = 0; index < script_.size(); ++index) {
        // An empty cut_at_ equals no index. With 2, steps 0 and 1 are played and the connection is
        // then closed; with the script's size, all steps are played first.
        if (cut_at_ == index)
            break;
        const ScriptStep& step = script_[index];
        if (step.kind == ScriptStep::Kind::client_writes) {
            const std::string got = read_exactly(client, step.bytes.size());
            // A mismatch is noted and the script goes on, so the client still gets its later
            // answers.
            if (got != step.bytes) {
                std::lock_guard lock(mutex_);
                mismatches_ += "step " + std::to_string(index) + ": expected " +
                               std::to_string(step.bytes.size()) + " bytes, got " +
                               std::to_string(got.size()) + " different ones; ";
            }
        } else if (step.kind == ScriptStep::Kind::server_sends) {
            send_all(client, step.bytes, byte_by_byte_);
        } else {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return released_; });
        }
    }
    // Without a cut the connection stays open until the destructor, so the client does not see a
    // close that the script did not ask for.
    if (!cut_at_) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stopping_; });
    }
    ::close(client);
}

}  // namespace vorlane::query::testing
