/*
 * Turns libpq failures into StatementError values, keeping what the server reported apart from
 * libpq's own descriptions, which go through client_failure without severity or code. Texts are
 * copied into strings, so an error outlives the result and connection it came from.
 */
#include "query/pg_errors.hpp"

#include "core/white_space.hpp"

namespace vorlane::query {

namespace detail {

std::string connection_error_text(const PGconn* conn) {
    const char* text = PQerrorMessage(conn);
    std::string trimmed(core::trim_white_space(text ? text : ""));
    // The fallback keeps the message from being empty when libpq has recorded nothing.
    return trimmed.empty() ? std::string("the connection failed") : trimmed;
}

}  // namespace detail

StatementError client_failure(std::string message, bool connection_lost) {
    return StatementError{.severity = std::nullopt,
                          .code = std::nullopt,
                          .message = std::move(message),
                          .connection_lost = connection_lost};
}

StatementError statement_error_from(const PGresult* result, const PGconn* conn) {
    const char* severity = PQresultErrorField(result, PG_DIAG_SEVERITY);
    const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    // A server's ErrorResponse always carries both fields; libpq's own errors carry neither.
    if (severity && code) {
        const char* message = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        return StatementError{.severity = severity,
                              .code = code,
                              .message = message ? message : "",
                              .connection_lost = false};
    }
    const char* text = PQresultErrorMessage(result);
    std::string message(core::trim_white_space(text ? text : ""));
    // A null result, as libpq gives when out of memory, has neither fields nor text, so it ends up
    // here and the connection's message is used.
    if (message.empty())
        message = detail::connection_error_text(conn);
    return client_failure(std::move(message), PQstatus(conn) == CONNECTION_BAD);
}

StatementError statement_error_from(const PGconn* conn) {
    return client_failure(detail::connection_error_text(conn), PQstatus(conn) == CONNECTION_BAD);
}

}  // namespace vorlane::query
