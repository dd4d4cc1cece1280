// The double's engine tools at work: each tools/call is read (mcp_catalogue), judged under the
// safety mode (mcp_policy), asked of the operator where the mode says so, run, audited and, when
// the scenario names a call log, logged with its start and end times.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "mcp_audit.hpp"
#include "mcp_catalogue.hpp"
#include "mcp_options.hpp"
#include "mcp_server.hpp"
#include "mcp_sql.hpp"
#include "scenario.hpp"

namespace vorlane::double_engine {

class McpTools {
  public:
    McpTools(const McpConfig& config, const McpScript& script, SqlRunner& sql, McpChannel& channel,
             std::string version);

    // Every tool's description, in listing order.
    nlohmann::json list() const;

    // Notes whether the client declared that it can answer elicitations (its initialize request).
    void set_client_can_elicit(bool can);

    // The result of one tools/call. Throws RpcFailure for an unknown tool or bad arguments.
    nlohmann::json call(const nlohmann::json& request_id, const nlohmann::json& params);

    // Notes a notifications/cancelled of the client in the call log.
    void note_cancelled(const nlohmann::json& request_id);
    // Records the client's answer to a request of the server (an elicitation), and the end of the
    // client's input: a test sees whether an answer came before the end.
    void note_answer(const nlohmann::json& answer);
    void note_input_ended();

  private:
    struct Decision {
        std::string name;     // one of the decision words of mcp_policy.hpp
        std::string refusal;  // the tool's error text when the statement does not run
    };
    // Whether the request may run; an input-required answer instead when the approval is asked
    // inside the call's answer and not answered yet.
    std::variant<Decision, nlohmann::json> decide(const ToolRequest& request,
                                                  const nlohmann::json& params);
    Decision approval(const std::string& action);
    // The operator's answer to an elicitation: accept, decline or cancel; "unavailable" when
    // the client answered it with an error.
    std::string ask_operator(const nlohmann::json& question);
    nlohmann::json perform(const ToolRequest& request);
    void log_call(const nlohmann::json& entry);

    McpConfig config_;
    const McpScript& script_;
    SqlRunner& sql_;
    McpChannel& channel_;
    std::string version_;
    AuditLog audit_;
    std::atomic<bool> client_can_elicit_{false};
    std::mutex call_log_mutex_;
};

}  // namespace vorlane::double_engine
