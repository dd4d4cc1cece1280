/*
 * Builds the errors and notices that the statement code passes on. Failures found on this side go
 * through client_failure, which leaves severity and code unset, while server reports keep theirs.
 * StatementRunner drops its session when connection_lost is set.
 */
#include "query/statement_errors.hpp"

#include "query/query_texts.hpp"

#include <boost/asio/error.hpp>

#include <fmt/format.h>

namespace vorlane::query {

StatementError client_failure(std::string message, bool connection_lost) {
    return StatementError{.severity = std::nullopt,
                          .code = std::nullopt,
                          .message = std::move(message),
                          .connection_lost = connection_lost};
}

StatementError server_failure(wire::ServerReport report) {
    return StatementError{.severity = std::move(report.severity),
                          .code = std::move(report.code),
                          .message = std::move(report.message),
                          .connection_lost = false};
}

std::string io_reason(const boost::system::error_code& error) {
    if (error == boost::asio::error::eof)
        return texts::kClosedDuringStartup;
    // System errors also carry their number, as in "Connection refused (os error 111)" on Linux;
    // other categories give only their message.
    if (error.category() == boost::system::system_category())
        return fmt::format("{} (os error {})", error.message(), error.value());
    return error.message();
}

StatementError io_failure(const boost::system::error_code& error) {
    // Catching eof here keeps the start-up wording of io_reason out of statement failures.
    if (error == boost::asio::error::eof || error == boost::asio::error::connection_reset)
        return client_failure(texts::kConnectionClosed, true);
    return client_failure(fmt::format(texts::kConnectionFailed, io_reason(error)), true);
}

Notice notice_from(wire::ServerReport report) {
    // Unlike server_failure, this keeps the detail, which the notice rule tracks.
    return Notice{.severity = std::move(report.severity),
                  .code = std::move(report.code),
                  .message = std::move(report.message),
                  .detail = std::move(report.detail)};
}

}  // namespace vorlane::query
