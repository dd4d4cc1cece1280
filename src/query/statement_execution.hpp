#pragma once

#include "base/result.hpp"
#include "query/notice.hpp"
#include "query/query_event.hpp"
#include "query/query_session.hpp"
#include "query/result_types.hpp"
#include "query/row_batcher.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <string>

namespace vorlane::query {

// Runs `sql` unchanged with the simple query protocol and hands the sink, in order: the column
// names of each row description as soon as it arrives, the data rows in batches (RowBatcher), and
// then the queued notices that pass the notice rule. Returns the number of data rows received, or
// the first failure (server error, lost connection, a message that cannot be read, COPY, a text
// holding a NUL character, which is never sent); a failure discards the pending batch, but queued
// notices are still sent. After a server error the response is read to its end, so the connection
// stays usable. Has no time limit: a caller that wants to stop stops waiting; a cancelled wait
// ends the execution with a failure and marks the half-read connection closed. Before each read
// of more of the response, `pace` (when set) is awaited, so a sink that falls behind holds the
// reading back; its cancellation leaves the connection marked closed.
boost::asio::awaitable<Result<std::uint64_t, StatementError>> run_simple_query(
    QuerySession& session, std::string sql, const ResultSink& sink, const ReadPace& pace);

// run_simple_query gathered in memory: the last list of column names, every row of every result
// and the notices shown. Fails with the statement's failure, dropping what was gathered.
boost::asio::awaitable<Result<QueryResult, StatementError>> collect_query(QuerySession& session,
                                                                          std::string sql);

}  // namespace vorlane::query
