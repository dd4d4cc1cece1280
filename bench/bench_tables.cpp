/*
 * Builds the SQL for two kinds of stored table and runs it on a server. Each row is computed from
 * its number g, so apart from the time stamps a table has the same contents on every run. The name
 * goes into the SQL unquoted, so it has to be a plain identifier.
 */
#include "bench_tables.hpp"

namespace vorlane::bench {

std::string narrow_table_sql(const std::string& name, long rows) {
    return "CREATE TABLE " + name +
           " AS SELECT g AS id, md5(g::text) AS h, now() AS ts FROM generate_series(1," +
           std::to_string(rows) + ") g";
}

// The cast to bigint keeps g * 7919 from overflowing a 32-bit integer, which it would from g =
// 271,182 on. NULLs depend on g too: row 15 has both maybe and note NULL, row 9 only maybe.
std::string wide_table_sql(const std::string& name, long rows) {
    return "CREATE TABLE " + name +
           " AS SELECT"
           " g AS id,"
           " md5(g::text) AS h,"
           " now() - g * interval '1 second' AS ts,"
           " json_build_object('id', g, 'name', 'item ' || g, 'tags', json_build_array('a', 'b', "
           "g % 7)) AS doc,"
           " decode(md5(g::text), 'hex') AS raw,"
           " ARRAY[g, g + 1, g + 2] AS ints,"
           " ARRAY['x' || g, 'grün ' || (g % 100)] AS words,"
           " CASE WHEN g % 3 = 0 THEN NULL ELSE g * 1.5 END AS maybe,"
           " 'Grüße aus Köln ' || (g % 1000) AS latin,"
           " 'Привет, мир ' || (g % 1000) AS cyrillic,"
           " '東京の天気 ' || (g % 1000) || ' 😀' AS cjk,"
           " g % 2 = 0 AS flag,"
           " (g::bigint * 7919) % 100000 AS num,"
           " repeat('abc', 1 + g % 20) AS rep,"
           " CASE WHEN g % 5 = 0 THEN NULL ELSE 'note ' || g END AS note,"
           " (date '2026-01-01' + g % 365) AS day,"
           " round(g::numeric / 7, 6) AS ratio,"
           " md5(g::text)::uuid AS uid,"
           " jsonb_build_object('k', g % 10, 'v', E'line \"quoted\"\\nnext\\ttab') AS meta,"
           " E'back\\\\slash and \"quotes\" ' || g AS escaped"
           " FROM generate_series(1," +
           std::to_string(rows) + ") g";
}

bool create_table(const query::testing::PostgresServer& server, const std::string& name,
                  const std::string& create_sql, std::string& why) {
    const std::string created = server.query_value(create_sql);
    // VACUUM cannot run inside a transaction block, so it is sent on its own, even after a failed
    // creation; why then joins both replies.
    const std::string analysed = server.query_value("VACUUM ANALYZE " + name);
    if (created.starts_with("error") || analysed.starts_with("error")) {
        why = created + analysed;
        return false;
    }
    return true;
}

}  // namespace vorlane::bench
