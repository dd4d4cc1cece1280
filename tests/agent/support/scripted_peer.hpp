#pragma once

// The far end of an MCP client's streams, driven line by line from the test thread.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/unique_fd.hpp"

namespace vorlane::agent::testing {

// Two pipes between a client and a peer the test plays: the client's ends and the peer's.
struct PeerPipes {
    PeerPipes() {
        int to_client[2], from_client[2];
        if (::pipe2(to_client, O_CLOEXEC) != 0 || ::pipe2(from_client, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        client_reads = base::UniqueFd(to_client[0]);
        peer_writes = base::UniqueFd(to_client[1]);
        peer_reads = base::UniqueFd(from_client[0]);
        client_writes = base::UniqueFd(from_client[1]);
    }
    base::UniqueFd client_reads, client_writes, peer_writes, peer_reads;
};

// The next line on `fd`, `buffer` holding what was read past it; nothing when the stream ended.
// Throws when nothing comes within 30 s.
inline std::optional<std::string> read_line(int fd, std::string& buffer) {
    for (;;) {
        if (auto end = buffer.find('\n'); end != std::string::npos) {
            auto line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            return line;
        }
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 30000) <= 0)
            throw std::runtime_error("the client wrote nothing");
        char chunk[4096];
        const auto got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0)
            return std::nullopt;
        buffer.append(chunk, static_cast<std::size_t>(got));
    }
}

class ScriptedPeer {
  public:
    ScriptedPeer() {
        PeerPipes pipes;
        client_reads = std::move(pipes.client_reads);
        client_writes = std::move(pipes.client_writes);
        peer_writes_ = std::move(pipes.peer_writes);
        peer_reads_ = std::move(pipes.peer_reads);
    }

    // The next line the client wrote, parsed; nothing when its stream ended. Throws when nothing
    // comes within 30 s.
    std::optional<nlohmann::json> read() {
        auto line = read_line(peer_reads_.get(), buffer_);
        if (!line)
            return std::nullopt;
        return nlohmann::json::parse(*line);
    }

    void write(const nlohmann::json& message) { write_raw(message.dump() + "\n"); }
    void write_raw(const std::string& text) {
        if (!try_write_raw(text))
            throw std::runtime_error("write");
    }
    // Writes all of `text`; false when the client stopped reading first.
    bool try_write_raw(const std::string& text) {
        for (std::size_t at = 0; at < text.size();) {
            const auto put = ::write(peer_writes_.get(), text.data() + at, text.size() - at);
            if (put <= 0)
                return false;
            at += static_cast<std::size_t>(put);
        }
        return true;
    }
    // Writes `line`, "{ID}" in it replaced by `id`, and a line feed, from a thread of its own, so
    // that a client that stops reading (at its line cap) cannot block the test; gives what the
    // client wrote back to it, when `reply_expected`: nothing when it wrote nothing within 30 s,
    // so that the caller's row fails by name and the other rows still run.
    std::optional<nlohmann::json> write_hostile(std::string line, const nlohmann::json& id,
                                                bool reply_expected) {
        if (auto at = line.find("{ID}"); at != std::string::npos)
            line.replace(at, 4, id.dump());
        line.push_back('\n');
        std::thread writer([&] { (void)try_write_raw(line); });
        std::optional<nlohmann::json> reply;
        try {
            if (reply_expected)
                reply = read();
        } catch (const std::runtime_error&) {
            reply.reset();
        }
        writer.join();
        return reply;
    }
    void answer(const nlohmann::json& request, const nlohmann::json& result) {
        write({{"jsonrpc", "2.0"}, {"id", request["id"]}, {"result", result}});
    }
    // Ends the client's input.
    void close_output() { peer_writes_.reset(); }
    // Stops reading what the client writes.
    void close_input() { peer_reads_.reset(); }

    base::UniqueFd client_reads, client_writes;  // handed to the client

  private:
    base::UniqueFd peer_writes_, peer_reads_;
    std::string buffer_;
};

}  // namespace vorlane::agent::testing
