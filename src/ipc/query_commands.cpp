// query_run and query_abandon.
#include "ipc/commands.hpp"
#include "ipc/query_events_json.hpp"
#include "ipc/query_run_sink.hpp"

namespace vorlane::ipc {

CommandOutcome query_run(CommandCall& call) {
    auto run_id = call.args.text("runId");
    if (!run_id)
        return fail(run_id.error());
    auto sql = call.args.text("sql");
    if (!sql)
        return fail(sql.error());
    auto channel = call.args.channel("onEvent");
    if (!channel)
        return fail(channel.error());

    auto sink = std::make_shared<QueryRunSink>(call.state->history, call.channels, *channel);
    auto summary = call.state->engine->run(
        *run_id, *sql, [sink](const QueryEvent& event) { sink->forward(event); });
    if (!summary)
        return command_failure(summary.error());
    if (summary->abandoned)
        sink->record_abandoned();
    return run_summary_json(*summary);
}

CommandOutcome query_abandon(CommandCall& call) {
    auto run_id = call.args.text("runId");
    if (!run_id)
        return fail(run_id.error());
    return std::string(call.state->engine->abandon(*run_id) ? "true" : "false");
}

}  // namespace vorlane::ipc
