#include "query/wire/startup_exchange.hpp"

#include "query/query_texts.hpp"
#include "query/wire/backend_message.hpp"

#include <fmt/format.h>

namespace vorlane::query::wire {

namespace {

using Step = StartupExchange::Step;

Step failed(std::string reason) {
    return Step{.kind = Step::Kind::failed, .reason = std::move(reason)};
}

// Authentication requests: 0 is done; these ask for a password in one form or another.
constexpr std::int32_t kAuthOk = 0;
constexpr std::int32_t kAuthCleartext = 3;
constexpr std::int32_t kAuthMd5 = 5;
constexpr std::int32_t kAuthSasl = 10;

}  // namespace

Step StartupExchange::advance(ReceiveBuffer& buffer) {
    for (;;) {
        Frame frame;
        std::size_t size = 0;
        const FrameStatus status = next_frame(buffer.readable(), frame, size);
        if (status == FrameStatus::need_more)
            return {};
        if (status == FrameStatus::malformed)
            return failed(texts::kUnreadableStartup);
        buffer.consume(size);
        switch (frame.type) {
            case 'R': {
                const auto request = read_authentication(frame.body);
                if (!request)
                    return failed(texts::kUnreadableStartup);
                if (*request == kAuthOk) {
                    authenticated_ = true;
                    break;
                }
                if (*request == kAuthCleartext || *request == kAuthMd5 || *request == kAuthSasl)
                    return failed(texts::kAsksForPassword);
                return failed(fmt::format(texts::kUnsupportedAuthentication, *request));
            }
            case 'E': {
                auto report = read_server_report(frame.body);
                // A report without its message gives no reason to pass on.
                if (!report || report->message.empty())
                    return failed(texts::kUnreadableStartup);
                return failed(std::move(report->message));
            }
            case 'Z':
                if (!authenticated_ || !read_ready_for_query(frame.body))
                    return failed(texts::kUnreadableStartup);
                return Step{.kind = Step::Kind::ready, .reason = {}};
            // Parameter status, the cancel key (never used: abandoning sends no cancel request),
            // notices and a protocol negotiation carry nothing the connection needs.
            case 'S':
            case 'K':
            case 'N':
            case 'v':
                break;
            default:
                return failed(texts::kUnreadableStartup);
        }
    }
}

}  // namespace vorlane::query::wire
