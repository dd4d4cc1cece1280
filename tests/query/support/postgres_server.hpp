#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vorlane::query::testing {

// A throw-away PostgreSQL 15 cluster for tests and benchmarks: created with initdb in a temporary
// folder owned by the `postgres` user, run as that user (the server refuses to run as root),
// listening on a free loopback port and on a socket in its folder, with role and database
// `vorlane`. Connections over the socket are trusted; those over TCP too, unless the server is
// made to ask them for a password. Stopped and deleted when the object goes.
class PostgresServer {
  public:
    enum class TcpAuthentication { trust, password };

    // The running server, or nullptr with `why` filled in when the cluster could not be made.
    static std::unique_ptr<PostgresServer> start(std::string& why,
                                                 TcpAuthentication tcp = TcpAuthentication::trust);

    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    std::uint16_t port() const { return port_; }

    // A libpq connection string for database `database` over the server's socket.
    std::string socket_conninfo(const std::string& database) const;

    // Runs `sql` on a connection of its own (as `vorlane`, database `vorlane`, over the socket);
    // returns the first
    // cell of the first row, or "" when there is none. Errors become `error:` and libpq's text.
    std::string query_value(const std::string& sql) const;

  private:
    PostgresServer(std::filesystem::path folder, std::uint16_t port, int server)
        : folder_(std::move(folder)), port_(port), server_(server) {}

    // Whether the server answers on its port before it gives up or 30 s pass.
    bool wait_until_ready() const;

    std::filesystem::path folder_;
    std::uint16_t port_;
    int server_;  // the server's process id
};

// Runs a program with its arguments (no shell), standard output and error to `log`, and waits.
// Returns its exit code, or -1 when it could not be started or was killed.
int run_program(const std::vector<std::string>& argv, const std::filesystem::path& log);

}  // namespace vorlane::query::testing
