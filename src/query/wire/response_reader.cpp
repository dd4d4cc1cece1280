/*
 * Turns the messages waiting in a receive buffer into steps for the caller, one per call. next()
 * cuts frames until one is worth reporting and leaves its details in columns_, row_ or report_,
 * which later calls may overwrite. A row description sets the column count that the data rows
 * after it must match, and the end of a result clears it.
 */
#include "query/wire/response_reader.hpp"

namespace vorlane::query::wire {

using Step = ResponseReader::Step;

Step ResponseReader::next(ReceiveBuffer& buffer) {
    for (;;) {
        Frame frame;
        std::size_t size = 0;
        const FrameStatus status = next_frame(buffer.readable(), frame, size);
        // An incomplete message stays unconsumed, so the next call starts again at its type byte.
        if (status == FrameStatus::need_more)
            return Step::need_more;
        if (status == FrameStatus::malformed)
            return Step::malformed;
        // Only moves the read position: the body's bytes stay where they are.
        buffer.consume(size);
        switch (frame.type) {
            case 'D':
                row_ = DataRowCells::read(frame.body);
                // An empty expected_columns_ equals no count, so a row without a description
                // before it is malformed.
                if (!row_ || row_->column_count() != expected_columns_)
                    return Step::malformed;
                return Step::row;
            case 'T': {
                auto names = read_row_description(frame.body);
                if (!names)
                    return Step::malformed;
                // The count is kept apart from the names because the caller may move columns_ away
                // before the rows arrive.
                expected_columns_ = names->size();
                columns_ = std::move(*names);
                return Step::columns;
            }
            case 'N':
            case 'E': {
                auto report = read_server_report(frame.body);
                if (!report)
                    return Step::malformed;
                report_ = std::move(*report);
                return frame.type == 'N' ? Step::notice : Step::server_error;
            }
            case 'C':
            case 'I':
                // One query text can give several results, and each one with rows needs its own
                // description.
                expected_columns_.reset();
                break;
            case 'S':
            case 'A':
                break;
            case 'G':
            case 'H':
            case 'W':
                return Step::copy;
            case 'Z':
                // The status byte must be present, but its value is not passed on.
                if (!read_ready_for_query(frame.body))
                    return Step::malformed;
                expected_columns_.reset();
                return Step::ready;
            default:
                return Step::malformed;
        }
    }
}

}  // namespace vorlane::query::wire
