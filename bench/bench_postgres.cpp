// A PostgreSQL server with the benches' stored tables, for the window bench (which is not C++):
// prints "port N" once the tables are there, and stops the server when its standard input closes.
// Tables: t1000000 and t3000000 (narrow), wide1000000 (20 mixed columns).
#include <cstdio>
#include <iostream>
#include <string>

#include "bench_tables.hpp"

int main() {
    using vorlane::query::testing::PostgresServer;
    std::string why;
    auto server = PostgresServer::start(why);
    if (!server) {
        std::fprintf(stderr, "no PostgreSQL server: %s\n", why.c_str());
        return 1;
    }
    namespace bench = vorlane::bench;
    const bool made = bench::create_table(*server, "t1000000",
                                          bench::narrow_table_sql("t1000000", 1000000), why) &&
                      bench::create_table(*server, "t3000000",
                                          bench::narrow_table_sql("t3000000", 3000000), why) &&
                      bench::create_table(*server, "wide1000000",
                                          bench::wide_table_sql("wide1000000", 1000000), why);
    if (!made) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    std::printf("port %u\n", server->port());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
