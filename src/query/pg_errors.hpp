#pragma once

#include "query/notice.hpp"

#include <libpq-fe.h>

#include <string>

namespace vorlane::query {

// A failure that we describe ourselves: never a severity or code, which only the server gives.
StatementError client_failure(std::string message, bool connection_lost);

// The StatementError for a failed result: the server's severity, code and primary message when
// the server reported the error (connection_lost false); otherwise libpq's own description, with
// connection_lost telling whether the connection has gone bad.
StatementError statement_error_from(const PGresult* result, const PGconn* conn);

// The StatementError for a failure libpq reports on the connection alone (a statement that could
// not be sent, input that could not be read).
StatementError statement_error_from(const PGconn* conn);

namespace detail {
// libpq's current error message on the connection, without its trailing line break.
std::string connection_error_text(const PGconn* conn);
}  // namespace detail

}  // namespace vorlane::query
