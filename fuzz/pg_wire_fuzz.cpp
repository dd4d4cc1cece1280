// The PostgreSQL wire reader fed arbitrary server bytes: the start-up exchange, then the responses
// to simple queries, with the rows batched and written as the page's events. The input is the
// server's byte stream with two bytes at its end that choose where the stream is cut.
//
// Invariants: the stream read whole and read in pieces gives the same steps; every data row has as
// many cells as the description before it, in the reader, in each batch and in the page's event;
// every event written for the page is valid UTF-8 and parses as JSON.

#include <fuzzer/FuzzedDataProvider.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "ipc/wire/query_events_json.hpp"
#include "query/row_batcher.hpp"
#include "query/wire/response_reader.hpp"
#include "query/wire/startup_exchange.hpp"
#include "support/fuzz_support.hpp"

namespace {

using vorlane::fuzz::Cuts;
using vorlane::fuzz::require;
using namespace vorlane::query;

// The page's event for `event`, checked.
void check_page_event(const QueryEvent& event) {
    const std::string text = vorlane::ipc::query_event_json(event);
    require(vorlane::core::is_valid_utf8(text), "an event for the page is valid UTF-8");
    require(nlohmann::json::accept(text), "an event for the page is JSON");
}

// Feeds a stream to the reader as a socket would, in pieces, and records each step it reports.
class Replay {
  public:
    Replay(std::string_view stream, Cuts* cuts) : stream_(stream), cuts_(cuts) {}

    std::vector<std::string> run() {
        if (start())
            while (respond()) {
            }
        return steps_;
    }

  private:
    // Puts the next piece of the stream into the buffer; false at its end.
    bool receive() {
        if (fed_ == stream_.size())
            return false;
        const auto space = buffer_.writable();
        std::size_t count = std::min(space.size(), stream_.size() - fed_);
        if (cuts_ != nullptr)
            count = std::min(count, cuts_->next());
        std::memcpy(space.data(), stream_.data() + fed_, count);
        buffer_.commit(count);
        fed_ += count;
        return true;
    }

    bool start() {
        wire::StartupExchange exchange;
        for (;;) {
            const auto step = exchange.advance(buffer_);
            using Kind = wire::StartupExchange::Step::Kind;
            if (step.kind == Kind::ready) {
                steps_.emplace_back("ready");
                buffer_.shrink_to_usual();
                return true;
            }
            if (step.kind == Kind::failed) {
                require(!step.reason.empty(), "a failed start-up says why");
                steps_.push_back("failed " + step.reason);
                return false;
            }
            if (!receive()) {
                steps_.emplace_back("cut short");
                return false;
            }
        }
    }

    // One statement's response; false when the stream cannot be followed further.
    bool respond() {
        using Step = wire::ResponseReader::Step;
        wire::ResponseReader reader;
        std::size_t columns = 0;
        bool described = false;
        std::uint64_t rows_seen = 0;
        std::uint64_t rows_batched = 0;
        const ResultSink sink = [&](ResultEvent&& event) {
            auto& batch = std::get<ResultRows>(event).rows;
            for (std::size_t row = 0; row < batch.size(); ++row)
                require(batch.cell_count(row) == columns, "a batched row has a cell per column");
            rows_batched += batch.size();
            check_page_event(RowsEvent{1, std::move(batch)});
        };
        RowBatcher batcher(sink);
        for (;;) {
            switch (reader.next(buffer_)) {
                case Step::need_more:
                    if (!receive()) {
                        steps_.emplace_back("cut short");
                        return false;
                    }
                    break;
                case Step::columns:
                    batcher.flush();
                    columns = reader.columns().size();
                    described = true;
                    steps_.push_back("columns " + std::to_string(columns));
                    check_page_event(ColumnsEvent{1, reader.columns()});
                    break;
                case Step::row: {
                    const auto& row = reader.row();
                    require(described && row.column_count() == columns,
                            "a data row has a cell per column of its description");
                    std::string cells = "row";
                    row.each([&](std::optional<std::string_view> cell) {
                        cells += cell ? " " + std::to_string(cell->size()) : " null";
                    });
                    steps_.push_back(std::move(cells));
                    batcher.add_row(row);
                    ++rows_seen;
                    break;
                }
                case Step::notice:
                case Step::server_error:
                    steps_.push_back("report " + reader.report().code + " " +
                                     reader.report().message);
                    break;
                case Step::copy:
                    steps_.emplace_back("copy");
                    return false;
                case Step::malformed:
                    steps_.emplace_back("malformed");
                    return false;
                case Step::ready:
                    batcher.flush();
                    require(rows_batched == rows_seen && batcher.rows_delivered() == rows_seen,
                            "every row read is batched once");
                    steps_.emplace_back("response over");
                    buffer_.shrink_to_usual();
                    return true;
            }
        }
    }

    std::string_view stream_;
    Cuts* cuts_;
    wire::ReceiveBuffer buffer_;
    std::size_t fed_ = 0;
    std::vector<std::string> steps_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Cuts cuts(input.ConsumeIntegral<std::uint16_t>(), 64);
    const std::string stream = input.ConsumeRemainingBytesAsString();
    const auto whole = Replay(stream, nullptr).run();
    const auto in_pieces = Replay(stream, &cuts).run();
    require(whole == in_pieces, "the stream read in pieces reads as it does whole");
    return 0;
}
