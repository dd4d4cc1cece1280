// The reference reader: libpq in single-row mode, every cell touched, nothing written. Run as a
// whole process by query_stream_bench and the window bench: bare_libpq_reader PORT SQL. Prints the
// rows read, a sum over the cells that keeps the reading honest, and the bytes of cell text.
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const std::string conninfo = std::string("host=127.0.0.1 port=") + argv[1] +
                                 " user=vorlane dbname=vorlane sslmode=disable gssencmode=disable";
    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn) != CONNECTION_OK || !PQsendQuery(conn, argv[2]) ||
        !PQsetSingleRowMode(conn)) {
        std::fprintf(stderr, "%s", PQerrorMessage(conn));
        return 1;
    }
    unsigned long long rows = 0;
    unsigned long long touched = 0;
    unsigned long long text_bytes = 0;
    bool failed = false;
    while (PGresult* result = PQgetResult(conn)) {
        const auto status = PQresultStatus(result);
        if (status == PGRES_SINGLE_TUPLE) {
            ++rows;
            for (int column = 0; column < PQnfields(result); ++column) {
                if (!PQgetisnull(result, 0, column)) {
                    touched += static_cast<unsigned char>(PQgetvalue(result, 0, column)[0]) +
                               static_cast<unsigned>(PQgetlength(result, 0, column));
                    text_bytes += static_cast<unsigned>(PQgetlength(result, 0, column));
                }
            }
        } else if (status != PGRES_TUPLES_OK) {
            failed = true;
        }
        PQclear(result);
    }
    PQfinish(conn);
    std::printf("%llu %llu %llu\n", rows, touched, text_bytes);
    return failed ? 1 : 0;
}
