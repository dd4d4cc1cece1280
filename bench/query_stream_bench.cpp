// The statement path against its peers, as whole processes on one stored table of a real
// PostgreSQL that the bench starts: a bare libpq single-row reader, `psql -At` to /dev/null, and
// the shipped statement path with the shipped encoder writing each channel message to /dev/null.
// The three run paired (one after the other, in turn order rotated) in each round; the medians of
// the rounds are printed with wall time, CPU time and peak memory of each, and the ratios.
#include "bench_tables.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;
// The narrow tables t<rows>, then the wide table of 1,000,000 rows.
constexpr std::array<long, 3> kSizes = {100000, 1000000, 3000000};
constexpr long kWideRows = 1000000;
const char* const kWideTable = "wide1000000";

struct Measured {
    double wall = 0;  // seconds
    double cpu = 0;   // user + system seconds of the process
    double peak = 0;  // peak resident memory, MiB
    bool ok = false;
};

// Runs argv as a child with standard output to /dev/null; its wall time, CPU and peak memory.
Measured run_process(const std::vector<std::string>& argv) {
    Measured measured;
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int nowhere = ::open("/dev/null", O_WRONLY);
        ::dup2(nowhere, 1);
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    measured.wall = std::chrono::duration<double>(Clock::now() - start).count();
    const auto seconds = [](timeval t) { return t.tv_sec + t.tv_usec / 1e6; };
    measured.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    measured.peak = usage.ru_maxrss / 1024.0;
    measured.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return measured;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Reader {
    const char* name;
    std::vector<std::string> (*argv)(const fs::path& bin, std::uint16_t port,
                                     const std::string& sql);
};

const Reader kReaders[] = {
    {"bare libpq (single-row)",
     [](const fs::path& bin, std::uint16_t port, const std::string& sql) {
         return std::vector<std::string>{bin / "bare_libpq_reader", std::to_string(port), sql};
     }},
    {"psql -At > /dev/null",
     [](const fs::path&, std::uint16_t port, const std::string& sql) {
         return std::vector<std::string>{"env",       "-i",       "psql",
                                         "-X",        "-At",      "-h",
                                         "127.0.0.1", "-p",       std::to_string(port),
                                         "-U",        "vorlane",  "-d",
                                         "vorlane",   "-c",       sql,
                                         "-o",        "/dev/null"};
     }},
    {"statement path + encoder",
     [](const fs::path& bin, std::uint16_t port, const std::string& sql) {
         return std::vector<std::string>{bin / "statement_path_reader", std::to_string(port), sql};
     }},
};

// Reads `table` whole with each reader in paired rounds and prints the medians and ratios; returns
// the statement path's median peak memory.
double measure_table(const fs::path& bin, std::uint16_t port, const std::string& table,
                     const std::string& label) {
    const std::string sql = "SELECT * FROM " + table;
    std::array<std::vector<double>, 3> wall, cpu, peak;
    for (int round = 0; round < kRounds; ++round) {
        for (int turn = 0; turn < 3; ++turn) {
            const int r = (round + turn) % 3;
            const Measured m = run_process(kReaders[r].argv(bin, port, sql));
            if (!m.ok)
                std::fprintf(stderr, "%s failed on %s\n", kReaders[r].name, table.c_str());
            wall[r].push_back(m.wall);
            cpu[r].push_back(m.cpu);
            peak[r].push_back(m.peak);
        }
    }
    std::array<double, 3> w{}, c{}, p{};
    for (int r = 0; r < 3; ++r) {
        w[r] = median(wall[r]);
        c[r] = median(cpu[r]);
        p[r] = median(peak[r]);
        std::printf("%-12s %-26s %8.3f %8.3f %10.1f\n", label.c_str(), kReaders[r].name, w[r], c[r],
                    p[r]);
    }
    std::printf(
        "%-12s statement path: wall %.2fx psql (target <= 1.0), %.2fx bare libpq "
        "(target <= 1.3); CPU %.2fx bare libpq (target <= 1.5)\n",
        label.c_str(), w[2] / w[1], w[2] / w[0], c[2] / c[0]);
    return p[2];
}

}  // namespace

int main() {
    using vorlane::query::testing::PostgresServer;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string why;
    auto server = PostgresServer::start(why);
    if (!server) {
        std::fprintf(stderr, "no PostgreSQL server: %s\n", why.c_str());
        return 1;
    }
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    std::printf("Creating the stored tables...\n");
    for (long size : kSizes) {
        const std::string table = "t" + std::to_string(size);
        if (!vorlane::bench::create_table(*server, table,
                                          vorlane::bench::narrow_table_sql(table, size), why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
    }
    if (!vorlane::bench::create_table(*server, kWideTable,
                                      vorlane::bench::wide_table_sql(kWideTable, kWideRows), why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    // One unmeasured pass warms the server's cache and the programs' pages.
    for (const auto& reader : kReaders)
        run_process(reader.argv(bin, server->port(), "SELECT * FROM t100000"));

    std::printf("%-12s %-26s %8s %8s %10s\n", "table", "reader", "wall s", "CPU s", "peak MiB");
    std::array<double, kSizes.size()> path_peaks{};
    for (std::size_t size_at = 0; size_at < kSizes.size(); ++size_at) {
        const std::string table = "t" + std::to_string(kSizes[size_at]);
        path_peaks[size_at] = measure_table(bin, server->port(), table, table);
    }
    measure_table(bin, server->port(), kWideTable, "wide (20 col)");
    std::printf(
        "statement path peak memory: %.1f MiB at 3,000,000 rows, %.1f MiB at 100,000 "
        "(target: at most +20 MiB; here %+.1f MiB)\n",
        path_peaks[2], path_peaks[0], path_peaks[2] - path_peaks[0]);
    std::printf(
        "(medians of %d paired rounds; whole processes; the server's own CPU not "
        "counted; the statement path with the workbench's allocator setting)\n",
        kRounds);
    return 0;
}
