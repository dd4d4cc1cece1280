/*
 * Receives the events of a turn, logs notices and failed tool calls, and forwards each event to
 * the channel. A started call is remembered by its id until its finish event arrives, because the
 * finish alone does not supply the tool, SQL or arguments that the failure record names.
 */
#include "agent/turnlog/turn_log.hpp"

namespace vorlane::agent::turnlog {

TurnLog::TurnLog(std::string backend, std::string model, core::SafetyMode mode,
                 std::shared_ptr<core::AppLog> log, EventChannel channel)
    : backend_(std::move(backend)),
      model_(std::move(model)),
      mode_(mode),
      log_(std::move(log)),
      channel_(std::move(channel)) {}

void TurnLog::emit(AgentEvent event) {
    if (const auto* notice = std::get_if<AgentNotice>(&event)) {
        if (log_)
            core::log_event(*log_, core::LogLevel::Warn, "notice",
                            {{"backend", backend_}, {"message", notice->message}});
    } else if (const auto* started = std::get_if<ToolCallStarted>(&event)) {
        std::lock_guard lock(open_mutex_);
        // A second start with the same id replaces what was remembered.
        open_calls_.insert_or_assign(started->id, OpenToolCall{started->tool, started->sql,
                                                               started->agent, started->arguments});
    } else if (const auto* finished = std::get_if<ToolCallFinished>(&event)) {
        std::optional<OpenToolCall> open;
        {
            // The lock covers only the lookup and removal; the entry is moved out so that the log
            // is written without holding it.
            std::lock_guard lock(open_mutex_);
            if (auto found = open_calls_.find(finished->id); found != open_calls_.end()) {
                open = std::move(found->second);
                open_calls_.erase(found);
            }
        }
        // A call that succeeded is forgotten without a log record.
        if (finished->is_error)
            log_failed_call(*finished, open);
    }
    // An empty channel is allowed: the bookkeeping and logging above still happen.
    if (!channel_)
        return;
    try {
        channel_(event);
    } catch (...) {
        // A lost message is not the turn's failure.
    }
}

void TurnLog::log_failed_call(const ToolCallFinished& finished,
                              const std::optional<OpenToolCall>& open) {
    if (!log_)
        return;
    nlohmann::json fields = {{"backend", backend_},
                             {"model", model_},
                             {"mode", std::string(core::safety_mode_text(mode_))},
                             {"error", finished.text},
                             {"elapsedMs", finished.elapsed_ms}};
    // Without a matching start event the record goes out with the finish data alone.
    if (open) {
        fields["tool"] = open->tool;
        if (open->agent)
            fields["subagent"] = *open->agent;
        // The SQL stands in for the arguments when the call had any, so a record carries one or
        // the other.
        if (open->sql)
            fields["sql"] = *open->sql;
        else
            fields["arguments"] = open->arguments;
    }
    core::log_event(*log_, core::LogLevel::Error, "tool_call_failed", fields);
}

}  // namespace vorlane::agent::turnlog
