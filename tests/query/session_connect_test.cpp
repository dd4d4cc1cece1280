/*
 * Checks how connect_engine fails over real sockets, and which limits it is given by default. A
 * listener that never answers serves two tests: closed early, it leaves a port that refuses, and
 * kept open, it forces the timeout. A real PostgreSQL server covers the request for a password.
 * Each failed connect must report a lost connection without severity or code, since no statement
 * error came from the server.
 */
#include "query/query_session.hpp"
#include "run_on.hpp"
#include "support/postgres_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vorlane::query {
namespace {

// A loopback listener that accepts connections into its backlog and never says a word.
class SilentListener {
  public:
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which asks the system to pick a free one.
        // getsockname then writes the chosen port back into the same structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 8);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(fd_); }
    std::uint16_t port() const { return port_; }

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

TEST(ConnectEngine, RefusedConnectionNamesTheCauseWithoutServerFields) {
    std::uint16_t port;
    {
        // The listener must be destroyed before the connect below, which is what the inner block
        // is for. Were it still open, the connect would time out instead of being refused.
        SilentListener closed_again;  // take a free port, then give it back
        port = closed_again.port();
    }
    async::Runtime runtime{3, 1};
    const auto session =
        vorlane::testing::run_on(runtime, connect_engine(port, ConnectLimits{}.session));
    ASSERT_FALSE(session);
    const StatementError& error = session.error();
    EXPECT_TRUE(error.message.starts_with("Could not connect to the engine: ")) << error.message;
    // The wording of the cause depends on the system, so the test only asks that something follows
    // the prefix.
    EXPECT_GT(error.message.size(), std::string("Could not connect to the engine: ").size());
    EXPECT_TRUE(error.connection_lost);
    EXPECT_FALSE(error.severity.has_value());
    EXPECT_FALSE(error.code.has_value());
}

TEST(ConnectEngine, SilentServerTimesOutAtTheLimit) {
    SilentListener listener;
    async::Runtime runtime{3, 1};
    // The probe's real limit, and a shortened one.
    for (auto limit : {ConnectLimits{}.probe, std::chrono::milliseconds(20)}) {
        const auto session =
            vorlane::testing::run_on(runtime, connect_engine(listener.port(), limit));
        ASSERT_FALSE(session);
        // The system completes the TCP connection from the backlog, so the limit has to cover the
        // wait for the server's first reply too. A timeout has its own message, without the usual
        // prefix.
        EXPECT_EQ(session.error(), (StatementError{.severity = std::nullopt,
                                                   .code = std::nullopt,
                                                   .message = "Timed out connecting to the engine.",
                                                   .connection_lost = true}));
    }
}

TEST(ConnectEngine, AServerThatAsksForAPasswordFailsSayingSo) {
    std::string why;
    const auto server =
        testing::PostgresServer::start(why, testing::PostgresServer::TcpAuthentication::password);
    // A null server means it did not start, and the reason is then printed from the string passed
    // to start.
    ASSERT_NE(server, nullptr) << why;
    async::Runtime runtime{3, 1};
    const auto session =
        vorlane::testing::run_on(runtime, connect_engine(server->port(), ConnectLimits{}.session));
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error(),
              (StatementError{.severity = std::nullopt,
                              .code = std::nullopt,
                              .message = "Could not connect to the engine: the engine asks for a "
                                         "password, and the workbench connects without one",
                              .connection_lost = true}));
}

TEST(ConnectLimits, HaveTheirRealValues) {
    EXPECT_EQ(ConnectLimits{}.probe, std::chrono::milliseconds(300));
    EXPECT_EQ(ConnectLimits{}.session, std::chrono::milliseconds(1500));
}

}  // namespace
}  // namespace vorlane::query
