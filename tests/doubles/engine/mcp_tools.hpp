// The double's engine tools: `query` (reads; destructiveHint false), `execute` (may change data;
// destructiveHint true; asks the operator where the safety mode says so) and `describe_table`
// (no annotations). Each call is audited and, when the scenario names a call log, logged with
// its start and end times.
#pragma once

#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "mcp_audit.hpp"
#include "mcp_options.hpp"
#include "mcp_server.hpp"
#include "mcp_sql.hpp"
#include "scenario.hpp"

namespace vorlane::double_engine {

class McpTools {
  public:
    McpTools(const McpConfig& config, const McpScript& script, SqlRunner& sql, McpChannel& channel);

    // Every tool's description, in listing order.
    nlohmann::json list() const;

    // The result of one tools/call. Throws RpcFailure for an unknown tool or bad arguments.
    nlohmann::json call(const nlohmann::json& request_id, const nlohmann::json& params);

    // Notes a notifications/cancelled of the client in the call log.
    void note_cancelled(const nlohmann::json& request_id);

  private:
    struct Decision {
        std::string name;  // allowed, approved, declined, cancelled, denied
        std::string refusal;
    };
    // Whether the statement may run; an input-required answer instead when the approval is asked
    // inside the call's answer and not answered yet.
    std::variant<Decision, nlohmann::json> decide(const std::string& tool, const std::string& sql,
                                                  const std::string& query_class,
                                                  const nlohmann::json& params);
    std::string ask_operator(const std::string& message);
    void log_call(const nlohmann::json& entry);

    McpConfig config_;
    const McpScript& script_;
    SqlRunner& sql_;
    McpChannel& channel_;
    AuditLog audit_;
    std::mutex call_log_mutex_;
};

}  // namespace vorlane::double_engine
