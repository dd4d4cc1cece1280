/*
 * Pairs the start of each statement with its end, so that a history entry can carry the SQL text
 * that only the start event brings. forward keeps started texts in open_ by index, take_open
 * removes one when its finished or failed event arrives, and record_abandoned turns what is left
 * into entries. The map is touched only under open_mutex_; encoded_ is written outside it, so
 * calls of forward must not overlap.
 */
#include "ipc/query_run_sink.hpp"

#include "ipc/wire/query_events_json.hpp"

namespace vorlane::ipc {

QueryRunSink::QueryRunSink(std::shared_ptr<HistoryAccess> history,
                           std::shared_ptr<ChannelSender> channels, std::uint32_t channel)
    : history_(std::move(history)), channels_(std::move(channels)), channel_(channel) {}

std::optional<std::string> QueryRunSink::take_open(std::uint64_t index,
                                                   const std::lock_guard<std::mutex>&) {
    auto it = open_.find(index);
    if (it == open_.end())
        return std::nullopt;
    std::string sql = std::move(it->second);
    open_.erase(it);
    return sql;
}

void QueryRunSink::forward(const QueryEvent& event) {
    if (const auto* started = std::get_if<StatementStarted>(&event)) {
        std::lock_guard lock(open_mutex_);
        // A second start with the same index replaces the earlier text.
        open_[started->index] = started->sql;
    } else if (const auto* finished = std::get_if<StatementFinished>(&event)) {
        std::lock_guard lock(open_mutex_);
        // An end without a matching start adds no history entry, yet its event still goes out on
        // the channel below.
        if (auto sql = take_open(finished->index, lock))
            history_->append(core::new_history_entry(std::move(*sql), "ok", finished->row_count,
                                                     finished->elapsed_ms));
    } else if (const auto* failed = std::get_if<StatementFailed>(&event)) {
        std::lock_guard lock(open_mutex_);
        if (auto sql = take_open(failed->index, lock)) {
            auto entry =
                core::new_history_entry(std::move(*sql), "error", std::nullopt, failed->elapsed_ms);
            entry.error = failed->error.message;
            history_->append(entry);
        }
    }
    write_query_event(event, encoded_);
    channels_->send(channel_, encoded_);
}

void QueryRunSink::record_abandoned() {
    std::lock_guard lock(open_mutex_);
    // The map yields ascending indexes, so entries are appended in index order, not in the order
    // the statements started.
    for (auto& [index, sql] : open_)
        history_->append(core::new_history_entry(std::move(sql), "abandoned", std::nullopt, 0));
    open_.clear();
}

}  // namespace vorlane::ipc
