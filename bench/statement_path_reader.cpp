// The shipped statement path as a whole process: a statement run on the interface connection, its
// events carried by the shipped lane (history, then each channel message written by the shipped
// encoder beside the run) to a channel that writes to /dev/null. Run by query_stream_bench:
// statement_path_reader PORT SQL [RUNS]. With RUNS, the statement runs that many times and the
// resident memory after each run goes to standard error.
#include "ipc/query_event_lane.hpp"
#include "ipc/query_run_sink.hpp"
#include "query/statement_runner.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace vorlane;

long resident_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6)) / 1024;
    }
    return -1;
}

// The page: every message written out, and always room.
class DevNullChannel final : public ipc::ChannelSender {
  public:
    DevNullChannel() : out_(std::fopen("/dev/null", "w")) {}
    ~DevNullChannel() override { std::fclose(out_); }
    void send(std::uint32_t, std::string_view json_text) override {
        std::fwrite(json_text.data(), 1, json_text.size(), out_);
    }

  private:
    std::FILE* out_;
};

class NoHistory final : public ipc::HistoryAccess {
  public:
    void append(const core::HistoryEntry&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4)
        return 2;
    // As the workbench sets it at its start (src/app): large blocks mapped on their own.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const int runs = argc == 4 ? std::stoi(argv[3]) : 1;
    const auto port = static_cast<std::uint16_t>(std::stoi(argv[1]));
    // The application's runtime: worker threads for tasks and a pool for the lane's work.
    boost::asio::thread_pool runtime(4);
    boost::asio::thread_pool blocking(4);
    query::StatementRunner runner([port]() -> std::optional<engine::RunningEngine> {
        return engine::RunningEngine{port, {}};
    });
    auto channel = std::make_shared<DevNullChannel>();
    auto history = std::make_shared<NoHistory>();
    std::atomic<std::uint64_t> rows = 0;
    std::optional<Result<query::RunSummary, core::IpcError>> summary;
    const std::string sql = argv[2];
    for (int run = 0; run < runs; ++run) {
        auto sink = std::make_shared<ipc::QueryRunSink>(history, channel, 1);
        auto lane = ipc::QueryEventLane::create(
            [sink, &rows](query::QueryEvent& event) {
                if (const auto* batch = std::get_if<query::RowsEvent>(&event))
                    rows += batch->rows.size();
                sink->forward(event);
            },
            channel, blocking.get_executor());
        boost::asio::co_spawn(
            runtime,
            [&]() -> boost::asio::awaitable<void> {
                std::function<void(query::QueryEvent &&)> forward =
                    [lane](query::QueryEvent&& event) { lane->push(std::move(event)); };
                query::ReadPace pace = [lane] { return lane->room(); };
                auto outcome =
                    co_await runner.run("bench", sql, std::move(forward), std::move(pace));
                co_await lane->drained();
                summary.emplace(std::move(outcome));
            },
            boost::asio::use_future)
            .get();
        if (runs > 1)
            std::fprintf(stderr, "after run %d: %ld MiB resident\n", run + 1, resident_mib());
    }
    runtime.join();
    blocking.join();
    std::printf("%llu\n", static_cast<unsigned long long>(rows.load()));
    return summary && *summary && (*summary)->completed == 1 ? 0 : 1;
}
