#pragma once

#include "query/wire/backend_message.hpp"
#include "query/wire/receive_buffer.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vorlane::query::wire {

// The server's response to one simple Query, read without I/O: fed what has arrived, it reports
// one thing at a time. Messages that change nothing for the caller (command completions, empty
// query responses, parameter status, notifications) are passed over.
class ResponseReader {
  public:
    enum class Step {
        need_more,     // read more from the socket
        columns,       // a row description: take columns()
        row,           // a data row matching the last description: see row()
        notice,        // a notice: take report()
        server_error,  // an error report: take report(); ReadyForQuery still follows
        copy,          // the server began a COPY, which this reader does not speak
        ready,         // ReadyForQuery: the response is over
        malformed,     // something that cannot be part of a response; the stream is lost
    };

    // The next thing in `buffer`, whose message is consumed. The views of row() stay valid until
    // the buffer is next written to.
    Step next(ReceiveBuffer& buffer);

    std::vector<std::string>& columns() { return columns_; }
    const DataRowCells& row() const { return *row_; }
    ServerReport& report() { return report_; }

  private:
    // Columns of the current result's description; a data row must match it.
    std::optional<std::size_t> expected_columns_;
    std::vector<std::string> columns_;
    std::optional<DataRowCells> row_;
    ServerReport report_;
};

}  // namespace vorlane::query::wire
