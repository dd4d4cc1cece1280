#pragma once

#include "postgres_server.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace vorlane::query::testing {

// A test suite whose tests share one throw-away PostgreSQL server, made before the first test and
// removed after the last. When it cannot be made the suite's set-up fails, saying why, and every
// test is skipped.
class PostgresSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string why;
        server_ = PostgresServer::start(why).release();
        ASSERT_NE(server_, nullptr) << why;
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_)
            GTEST_SKIP() << "no PostgreSQL server";
    }

    // Ends the server process `pid` serves a connection with, and waits until that process has
    // exited, so its end of the connection is closed. False when it was not ended within 30 s.
    static bool terminate_backend(const std::string& pid) {
        if (server_->query_value("SELECT pg_terminate_backend(" + pid + ")") != "t")
            return false;
        // The server forgets the backend a moment before the process closes its socket, so the
        // process itself is watched: gone, or a zombie, means its descriptors are closed.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < give_up) {
            std::ifstream stat("/proc/" + pid + "/stat");
            std::string line;
            if (!std::getline(stat, line))
                return true;
            const auto state_at = line.rfind(") ");
            if (state_at != std::string::npos && line.substr(state_at + 2, 1) == "Z")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static inline PostgresServer* server_ = nullptr;
};

}  // namespace vorlane::query::testing
