#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vorlane::query::testing {

// One step of a scripted exchange, seen from the server.
struct ScriptStep {
    enum class Kind {
        client_writes,  // the client must write exactly these bytes
        server_sends,   // the server sends these bytes
        hold,           // the server waits for release() before going on
    };
    Kind kind;
    std::string bytes;
};

// A loopback server that plays one scripted exchange with the first client that connects. With a
// cut, it closes the connection instead of playing that step, so a test can fail the I/O at each
// step in turn. After the last step it keeps the connection open until it is destroyed.
class ScriptedServer {
  public:
    explicit ScriptedServer(std::vector<ScriptStep> script,
                            std::optional<std::size_t> cut_at = std::nullopt,
                            bool byte_by_byte = false);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::uint16_t port() const { return port_; }
    // Lets a `hold` step go on.
    void release();
    // What the client wrote that the script did not expect; empty when all went as written.
    std::string mismatches();

  private:
    void play();

    std::vector<ScriptStep> script_;
    std::optional<std::size_t> cut_at_;
    bool byte_by_byte_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    bool stopping_ = false;
    std::string mismatches_;
    std::thread player_;
};

}  // namespace vorlane::query::testing
