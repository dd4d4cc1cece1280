#pragma once

#include "postgres_server.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

    static inline PostgresServer* server_ = nullptr;
};

}  // namespace vorlane::query::testing
