#pragma once

// The far end of a JSON-RPC connection playing one scripted exchange on a thread of its own, as
// tests/query's scripted server does for the statement path: it checks each line the client
// writes and sends the peer's lines. With a cut, it closes both of its ends instead of playing
// that step, so that a test can fail the I/O at each step in turn.

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/unique_fd.hpp"
#include "scripted_peer.hpp"

namespace vorlane::agent::testing {

struct ExchangeStep {
    enum class Kind {
        client_writes,  // the client must write this message (compared as JSON)
        peer_sends,     // the peer sends this message
    };
    Kind kind;
    nlohmann::json message;
};

class ScriptedExchange {
  public:
    explicit ScriptedExchange(std::vector<ExchangeStep> script,
                              std::optional<std::size_t> cut_at = std::nullopt)
        : script_(std::move(script)), cut_at_(cut_at) {
        client_reads = std::move(pipes_.client_reads);
        client_writes = std::move(pipes_.client_writes);
        player_ = std::thread([this] { play(); });
    }
    ~ScriptedExchange() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        player_.join();
    }
    ScriptedExchange(const ScriptedExchange&) = delete;
    ScriptedExchange& operator=(const ScriptedExchange&) = delete;

    // What the client wrote that the script did not expect; empty when all went as written.
    std::string mismatches() {
        std::lock_guard lock(mutex_);
        return mismatches_;
    }

    base::UniqueFd client_reads, client_writes;  // handed to the client

  private:
    // The next line the client wrote; nothing when its stream ended or nothing came in 30 s.
    std::optional<std::string> next_line() {
        try {
            return read_line(pipes_.peer_reads.get(), buffer_);
        } catch (const std::runtime_error&) {
            return std::nullopt;
        }
    }

    void play() {
        for (std::size_t index = 0; index < script_.size(); ++index) {
            if (cut_at_ == index) {
                pipes_.peer_writes.reset();
                pipes_.peer_reads.reset();
                return;
            }
            const auto& step = script_[index];
            if (step.kind == ExchangeStep::Kind::peer_sends) {
                const auto line = step.message.dump() + "\n";
                (void)!::write(pipes_.peer_writes.get(), line.data(), line.size());
                continue;
            }
            const auto line = next_line();
            if (!line || nlohmann::json::parse(*line, nullptr, false) != step.message) {
                std::lock_guard lock(mutex_);
                mismatches_ +=
                    "step " + std::to_string(index) + ": " + line.value_or("nothing") + "; ";
            }
        }
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stopping_; });
    }

    std::vector<ExchangeStep> script_;
    std::optional<std::size_t> cut_at_;
    PeerPipes pipes_;
    std::string buffer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::string mismatches_;
    std::thread player_;
};

}  // namespace vorlane::agent::testing
