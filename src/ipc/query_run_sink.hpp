#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ipc/app_services.hpp"
#include "ipc/invocation.hpp"

namespace vorlane::ipc {

// The bridge between one statement run and the page: writes each event on the call's channel
// and records every finished, failed or abandoned statement in the history.
class QueryRunSink {
  public:
    QueryRunSink(std::shared_ptr<HistoryAccess> history, std::shared_ptr<ChannelSender> channels,
                 std::uint32_t channel);

    // Handles one event of the run, one at a time, in event order: history first, then the
    // channel message.
    void forward(const QueryEvent& event);

    // After an abandoned run: one "abandoned" history entry per statement that started and
    // never ended; empties the open statements.
    void record_abandoned();

  private:
    // Removes the open statement `index`; its text, or nothing. Needs the lock held.
    std::optional<std::string> take_open(std::uint64_t index, const std::lock_guard<std::mutex>&);

    std::shared_ptr<HistoryAccess> history_;
    std::shared_ptr<ChannelSender> channels_;
    std::uint32_t channel_;
    // Started statements that have not ended, by index. The history's own lock is taken inside
    // this one, never the other way round.
    std::mutex open_mutex_;
    std::map<std::uint64_t, std::string> open_;
    // Each message is written here first, so its memory is reused from message to message.
    std::string encoded_;
};

}  // namespace vorlane::ipc
