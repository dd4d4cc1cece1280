#pragma once

// The far end of an MCP client's streams, driven line by line from the test thread.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "base/unique_fd.hpp"

namespace vorlane::agent::testing {

class ScriptedPeer {
  public:
    ScriptedPeer() {
        int to_client[2], from_client[2];
        if (::pipe2(to_client, O_CLOEXEC) != 0 || ::pipe2(from_client, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        client_reads = base::UniqueFd(to_client[0]);
        peer_writes_ = base::UniqueFd(to_client[1]);
        peer_reads_ = base::UniqueFd(from_client[0]);
        client_writes = base::UniqueFd(from_client[1]);
    }

    // The next line the client wrote, parsed; nothing when its stream ended. Throws when nothing
    // comes within 30 s.
    std::optional<nlohmann::json> read() {
        for (;;) {
            if (auto end = buffer_.find('\n'); end != std::string::npos) {
                auto line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return nlohmann::json::parse(line);
            }
            pollfd wait{peer_reads_.get(), POLLIN, 0};
            if (::poll(&wait, 1, 30000) <= 0)
                throw std::runtime_error("the client wrote nothing");
            char chunk[4096];
            const auto got = ::read(peer_reads_.get(), chunk, sizeof chunk);
            if (got <= 0)
                return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    void write(const nlohmann::json& message) { write_raw(message.dump() + "\n"); }
    void write_raw(const std::string& text) {
        if (::write(peer_writes_.get(), text.data(), text.size()) !=
            static_cast<ssize_t>(text.size()))
            throw std::runtime_error("write");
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
