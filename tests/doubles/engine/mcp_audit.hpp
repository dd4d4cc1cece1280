// The audit the engine keeps of the assistant's tool calls: one JSON object per line in a file
// of its own per MCP-server process, named so that names sort oldest first.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace vorlane::double_engine {

struct AuditRecord {
    std::string tool;
    std::string mode;
    std::string decision;  // one of the decision words of mcp_policy.hpp
    std::string query_class;
    std::optional<std::string> sql;
    std::int64_t duration_ms = 0;
    std::optional<std::string> error;
};

class AuditLog {
  public:
    // The file "mcp-<UTC time>-<pid>.log" in `dir`, created with the folder on first write.
    explicit AuditLog(const std::string& dir);
    void append(const AuditRecord& record);

  private:
    std::string dir_;
    std::string path_;
    std::mutex mutex_;
};

// "2026-01-02T03:04:05.678Z" for the current time.
std::string utc_timestamp();

// Milliseconds since the Unix epoch, for the call log.
std::int64_t epoch_ms();

}  // namespace vorlane::double_engine
