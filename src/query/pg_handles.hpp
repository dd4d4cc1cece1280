#pragma once

#include <libpq-fe.h>

#include <memory>

namespace vorlane::query::detail {

struct PgConnCloser {
    void operator()(PGconn* conn) const noexcept { PQfinish(conn); }
};
struct PgResultClearer {
    void operator()(PGresult* result) const noexcept { PQclear(result); }
};

// Owning handles for libpq objects: PQfinish / PQclear when they go.
using PgConnPtr = std::unique_ptr<PGconn, PgConnCloser>;
using PgResultPtr = std::unique_ptr<PGresult, PgResultClearer>;

}  // namespace vorlane::query::detail
