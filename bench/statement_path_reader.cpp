// The shipped statement path as a whole process: a statement run on the interface connection,
// every event written as its channel message by the shipped encoder, to /dev/null. Run by
// query_stream_bench: statement_path_reader PORT SQL [RUNS]. With RUNS, the statement runs that
// many times and the resident memory after each run goes to standard error.
#include "ipc/wire/query_events_json.hpp"
#include "query/statement_runner.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

long resident_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6)) / 1024;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vorlane;
    if (argc != 3 && argc != 4)
        return 2;
    const int runs = argc == 4 ? std::stoi(argv[3]) : 1;
    const auto port = static_cast<std::uint16_t>(std::stoi(argv[1]));
    // The application's runtime is a pool of worker threads; the same here.
    boost::asio::thread_pool runtime(4);
    query::StatementRunner runner([port]() -> std::optional<engine::RunningEngine> {
        return engine::RunningEngine{port, {}};
    });
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    std::string message;
    std::uint64_t rows = 0;
    query::QueryEventSink sink = [&](query::QueryEvent&& event) {
        if (const auto* batch = std::get_if<query::RowsEvent>(&event))
            rows += batch->rows.size();
        ipc::write_query_event(event, message);
        std::fwrite(message.data(), 1, message.size(), nowhere);
    };
    std::optional<Result<query::RunSummary, core::IpcError>> summary;
    const std::string sql = argv[2];
    for (int run = 0; run < runs; ++run) {
        boost::asio::co_spawn(
            runtime,
            [&]() -> boost::asio::awaitable<void> {
                auto outcome = co_await runner.run("bench", sql, sink);
                summary.emplace(std::move(outcome));
            },
            boost::asio::use_future)
            .get();
        if (runs > 1)
            std::fprintf(stderr, "after run %d: %ld MiB resident\n", run + 1, resident_mib());
    }
    std::fclose(nowhere);
    runtime.join();
    std::printf("%llu\n", static_cast<unsigned long long>(rows));
    return summary && *summary && (*summary)->completed == 1 ? 0 : 1;
}
