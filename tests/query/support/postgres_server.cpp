#include "postgres_server.hpp"

#include "free_port.hpp"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace vorlane::query::testing {

namespace fs = std::filesystem;

namespace {

const char* const kBinDir = "/usr/lib/postgresql/15/bin/";

// In a freshly forked child: sends standard output and error to `log` (appended) and runs the
// program (searched on PATH when the name has no slash); exits with 127 when it cannot.
[[noreturn]] void exec_with_output_to(const std::vector<std::string>& argv, const fs::path& log) {
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
    }
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The server refuses to run as root; as root we switch to the `postgres` user, as anyone else we
// run it as ourselves.
bool running_as_root() {
    return ::geteuid() == 0;
}

std::vector<std::string> as_postgres(std::vector<std::string> argv) {
    if (running_as_root())
        argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
    return argv;
}

std::string connection_string(const fs::path& socket_folder, std::uint16_t port,
                              const std::string& database) {
    return "host=" + socket_folder.string() + " port=" + std::to_string(port) +
           " user=vorlane dbname=" + database + " sslmode=disable gssencmode=disable";
}

// Starts the server as a direct child of this process, already switched to the `postgres` user
// (the server refuses root), and asks the kernel to send it SIGINT (a fast shutdown) when this
// process dies, so a test that is killed mid-way leaves no server behind. The death signal is set
// after the switch of user, which would otherwise clear it.
pid_t start_server(const fs::path& data, const fs::path& folder, std::uint16_t port) {
    const passwd* postgres = running_as_root() ? ::getpwnam("postgres") : nullptr;
    if (running_as_root() && !postgres)
        return -1;
    const fs::path log = folder / "server.log";
    const std::vector<std::string> argv = {std::string(kBinDir) + "postgres",
                                           "-D",
                                           data,
                                           "-p",
                                           std::to_string(port),
                                           "-c",
                                           "listen_addresses=127.0.0.1",
                                           "-k",
                                           folder,
                                           "-c",
                                           "fsync=off",
                                           "-c",
                                           "max_connections=40",
                                           "-c",
                                           "shared_buffers=16MB"};
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    if (postgres &&
        (::setgid(postgres->pw_gid) != 0 || ::initgroups("postgres", postgres->pw_gid) != 0 ||
         ::setuid(postgres->pw_uid) != 0))
        ::_exit(126);
    ::prctl(PR_SET_PDEATHSIG, SIGINT);
    exec_with_output_to(argv, log);
}

// SIGINT is a fast shutdown: backends still serving abandoned statements are ended too.
void stop_server(pid_t server) {
    ::kill(server, SIGINT);
    int status = 0;
    ::waitpid(server, &status, 0);
}

}  // namespace

int run_program(const std::vector<std::string>& argv, const fs::path& log) {
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
        exec_with_output_to(argv, log);
    int status = 0;
    if (::waitpid(child, &status, 0) < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::unique_ptr<PostgresServer> PostgresServer::start(std::string& why, TcpAuthentication tcp) {
    char pattern[] = "/tmp/vorlane-pg-XXXXXX";
    if (!::mkdtemp(pattern)) {
        why = "mkdtemp failed";
        return nullptr;
    }
    const fs::path folder = pattern;
    const passwd* postgres = running_as_root() ? ::getpwnam("postgres") : nullptr;
    if (running_as_root() &&
        (!postgres || ::chown(folder.c_str(), postgres->pw_uid, postgres->pw_gid) != 0)) {
        why = "no postgres user to own " + folder.string();
        fs::remove_all(folder);
        return nullptr;
    }
    const fs::path log = folder / "setup.log";
    const fs::path data = folder / "data";
    if (run_program(as_postgres({std::string(kBinDir) + "initdb", "-D", data, "-U", "vorlane",
                                 "--auth-local=trust",
                                 tcp == TcpAuthentication::trust ? "--auth-host=trust"
                                                                 : "--auth-host=scram-sha-256",
                                 "-E", "UTF8", "--locale=C.UTF-8", "-N"}),
                    log) != 0) {
        why = "initdb failed: " + read_file(log);
        fs::remove_all(folder);
        return nullptr;
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::uint16_t port = vorlane::testing::free_port();
        const pid_t server = start_server(data, folder, port);
        if (server < 0)
            break;
        std::unique_ptr<PostgresServer> running(new PostgresServer(folder, port, server));
        if (!running->wait_until_ready()) {
            // Most likely another process took the port first; try another one.
            stop_server(server);
            running->server_ = -1;
            running.release();
            continue;
        }
        const std::string created = running->query_value("CREATE DATABASE vorlane");
        PGconn* check = PQconnectdb(running->socket_conninfo("vorlane").c_str());
        const bool ready = PQstatus(check) == CONNECTION_OK;
        PQfinish(check);
        if (ready)
            return running;
        why = "database vorlane not usable: " + created;
        return nullptr;
    }
    why = "the server did not start: " + read_file(folder / "server.log");
    fs::remove_all(folder);
    return nullptr;
}

bool PostgresServer::wait_until_ready() const {
    const std::string conninfo = socket_conninfo("postgres");
    for (int i = 0; i < 300; ++i) {
        if (PQping(conninfo.c_str()) == PQPING_OK)
            return true;
        int status = 0;
        if (::waitpid(server_, &status, WNOHANG) == server_)
            return false;
        ::usleep(100000);
    }
    return false;
}

PostgresServer::~PostgresServer() {
    if (server_ > 0)
        stop_server(server_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string PostgresServer::socket_conninfo(const std::string& database) const {
    return connection_string(folder_, port_, database);
}

std::string PostgresServer::query_value(const std::string& sql) const {
    // CREATE DATABASE must run outside the database it makes.
    const char* database = sql.starts_with("CREATE DATABASE") ? "postgres" : "vorlane";
    PGconn* conn = PQconnectdb(socket_conninfo(database).c_str());
    std::string value;
    if (PQstatus(conn) != CONNECTION_OK) {
        value = std::string("error: ") + PQerrorMessage(conn);
    } else {
        PGresult* result = PQexec(conn, sql.c_str());
        const auto status = PQresultStatus(result);
        if (status == PGRES_FATAL_ERROR)
            value = std::string("error: ") + PQresultErrorMessage(result);
        else if (status == PGRES_TUPLES_OK && PQntuples(result) > 0 && PQnfields(result) > 0)
            value = PQgetvalue(result, 0, 0);
        PQclear(result);
    }
    PQfinish(conn);
    return value;
}

}  // namespace vorlane::query::testing
