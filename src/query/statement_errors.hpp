#pragma once

#include "query/notice.hpp"
#include "query/wire/backend_message.hpp"

#include <boost/system/error_code.hpp>

#include <string>

namespace vorlane::query {

// A failure that we describe ourselves: never a severity or code, which only the server gives.
StatementError client_failure(std::string message, bool connection_lost);

// What the server reported in an ErrorResponse: its severity, code and primary message. The
// connection stays usable, so connection_lost is false.
StatementError server_failure(wire::ServerReport report);

// A failed read or write on the connection: the connection is lost. The end of the stream reads
// as the engine closing it; other errors name the system's reason.
StatementError io_failure(const boost::system::error_code& error);

// The reason after "Could not connect to the engine: " for a failed TCP connect, read or write.
std::string io_reason(const boost::system::error_code& error);

// The notice a NoticeResponse carries.
Notice notice_from(wire::ServerReport report);

}  // namespace vorlane::query
