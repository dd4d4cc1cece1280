// query_run and query_abandon.
#include "core/json_write.hpp"
#include "ipc/commands.hpp"
#include "ipc/query_event_lane.hpp"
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
    // Events are written to the page beside the run, in order; the run reads on meanwhile, and
    // waits when they or the page fall behind.
    auto lane = QueryEventLane::create([sink](QueryEvent& event) { sink->forward(event); },
                                       call.channels, call.host.blocking);
    // Named, not temporaries of the co_await expression: GCC 12 may destroy such temporaries twice.
    std::function<void(QueryEvent &&)> forward = [lane](QueryEvent&& event) {
        lane->push(std::move(event));
    };
    ReadPace pace = [lane] { return lane->room(); };
    auto summary =
        co_await call.state->engine->run(*run_id, *sql, std::move(forward), std::move(pace));
    // The last channel message goes before the abandoned entries and the reply.
    co_await lane->drained();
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
