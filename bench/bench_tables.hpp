#pragma once

#include <string>

#include "support/postgres_server.hpp"

namespace vorlane::bench {

// The stored tables the benches read, as `CREATE TABLE` statements. Narrow: an integer, an md5
// text and a time stamp per row. Wide: 20 columns of mixed kinds (json and jsonb, bytea, arrays,
// NULLs, text outside Latin-1 and text with characters JSON escapes), about 500 bytes of cell
// text per row.
std::string narrow_table_sql(const std::string& name, long rows);
std::string wide_table_sql(const std::string& name, long rows);

// Creates and analyses a table; false with `why` filled in when the server refused.
bool create_table(const query::testing::PostgresServer& server, const std::string& name,
                  const std::string& create_sql, std::string& why);

}  // namespace vorlane::bench
