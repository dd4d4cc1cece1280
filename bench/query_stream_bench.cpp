// Streams a large result from a real PostgreSQL server through the statement run into a sink that
// writes each event as its channel message to /dev/null, and, in the same run, the same query
// through `psql -At` to /dev/null. Prints rows per second for both, their ratio, and this
// process's peak memory while streaming 100,000 and 1,000,000 rows.
#include "channel_json.hpp"
#include "query/statement_runner.hpp"
#include "support/postgres_server.hpp"
#include "support/run_async.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace vorlane;
using Clock = std::chrono::steady_clock;

std::string query_for(std::uint64_t rows) {
    return "SELECT g, md5(g::text), now() FROM generate_series(1," + std::to_string(rows) + ") g";
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Peak resident memory of this process since the last reset, in KiB.
long peak_rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    }
    return -1;
}

// Starts a new peak measurement (Linux: writing 5 to clear_refs resets VmHWM).
void reset_peak_rss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Measured {
    double seconds = 0;
    std::uint64_t rows = 0;
    long peak_kib = 0;
    std::uint64_t bytes = 0;
};

Measured run_workbench(query::testing::TestRuntime& runtime, query::StatementRunner& runner,
                       std::uint64_t rows) {
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    Measured measured;
    reset_peak_rss();
    const auto start = Clock::now();
    const auto summary =
        runtime.run(runner.run("bench", query_for(rows), [&](query::QueryEvent&& event) {
            if (auto* batch = std::get_if<query::RowsEvent>(&event))
                measured.rows += batch->rows.size();
            const std::string message = bench::channel_message(event);
            measured.bytes += message.size();
            std::fwrite(message.data(), 1, message.size(), nowhere);
        }));
    measured.seconds = seconds_since(start);
    measured.peak_kib = peak_rss_kib();
    std::fclose(nowhere);
    if (!summary || summary->completed != 1)
        std::fprintf(stderr, "workbench run did not complete\n");
    return measured;
}

Measured run_psql(std::uint16_t port, std::uint64_t rows) {
    Measured measured;
    const std::string sql = query_for(rows);
    const std::string port_text = std::to_string(port);
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execlp("psql", "psql", "-At", "-h", "127.0.0.1", "-p", port_text.c_str(), "-U", "vorlane",
                 "-d", "vorlane", "-c", sql.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    measured.seconds = seconds_since(start);
    measured.rows = rows;
    measured.peak_kib = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "psql failed\n");
    return measured;
}

}  // namespace

int main() {
    std::string why;
    auto server = query::testing::PostgresServer::start(why);
    if (!server) {
        std::fprintf(stderr, "could not start PostgreSQL: %s\n", why.c_str());
        return 1;
    }
    query::testing::TestRuntime runtime(4);
    query::StatementRunner runner([&]() -> std::optional<query::RunningEngine> {
        return query::RunningEngine{server->port(), nullptr};
    });

    const Measured small = run_workbench(runtime, runner, 100000);
    std::printf("workbench, 100,000 rows: %.0f rows/s, peak memory %ld KiB\n",
                small.rows / small.seconds, small.peak_kib);

    constexpr std::uint64_t kRows = 1000000;
    constexpr int kRounds = 3;
    std::vector<Measured> ours, theirs;
    for (int round = 0; round < kRounds; ++round) {
        theirs.push_back(run_psql(server->port(), kRows));
        ours.push_back(run_workbench(runtime, runner, kRows));
    }
    const auto fastest = [](const std::vector<Measured>& runs) {
        return *std::min_element(runs.begin(), runs.end(),
                                 [](auto& a, auto& b) { return a.seconds < b.seconds; });
    };
    const Measured best_ours = fastest(ours);
    const Measured best_theirs = fastest(theirs);
    long peak_ours = 0;
    for (const auto& run : ours)
        peak_ours = std::max(peak_ours, run.peak_kib);

    const double ours_rate = best_ours.rows / best_ours.seconds;
    const double theirs_rate = best_theirs.rows / best_theirs.seconds;
    std::printf(
        "workbench, 1,000,000 rows: %.0f rows/s (best of %d, %.2f s, %.1f MB of channel "
        "messages), peak memory %ld KiB\n",
        ours_rate, kRounds, best_ours.seconds, best_ours.bytes / 1e6, peak_ours);
    std::printf(
        "psql -At, 1,000,000 rows: %.0f rows/s (best of %d, %.2f s), its peak memory %ld "
        "KiB\n",
        theirs_rate, kRounds, best_theirs.seconds, best_theirs.peak_kib);
    std::printf("ratio workbench / psql: %.2f\n", ours_rate / theirs_rate);
    return best_ours.rows == kRows ? 0 : 1;
}
