// query_run and query_abandon.
#include "core/json_write.hpp"
#include "ipc/commands.hpp"
#include "ipc/query_run_sink.hpp"
#include "ipc/wire/plain_json.hpp"
#include "ipc/wire/query_events_json.hpp"

namespace vorlane::ipc {

Task<CommandOutcome> query_run(CommandCall& call) {
    auto run_id = call.args.text("runId");
    if (!run_id)
        co_return fail(run_id.error());
    auto sql = call.args.text("sql");
    if (!sql)
        co_return fail(sql.error());
    auto channel = call.args.channel("onEvent");
    if (!channel)
        co_return fail(channel.error());

    auto sink = std::make_shared<QueryRunSink>(call.state->history, call.channels, *channel);
    // Named, not a temporary of the co_await expression: GCC 12 may destroy such temporaries twice.
    std::function<void(const QueryEvent&)> forward = [sink](const QueryEvent& event) {
        sink->forward(event);
    };
    auto summary = co_await call.state->engine->run(*run_id, *sql, std::move(forward));
    if (!summary)
        co_return command_failure(summary.error());
    if (summary->abandoned)
        sink->record_abandoned();
    co_return run_summary_json(*summary);
}

Task<CommandOutcome> query_abandon(CommandCall& call) {
    auto run_id = call.args.text("runId");
    if (!run_id)
        co_return fail(run_id.error());
    co_return core::to_compact_json(wire::flag_json(call.state->engine->abandon(*run_id)));
}

}  // namespace vorlane::ipc
