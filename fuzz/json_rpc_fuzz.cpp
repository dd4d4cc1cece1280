// A JSON-RPC peer's output (the engine's MCP server, the delegated agent) as the one JSON-RPC layer
// reads it: cut into lines by the framer, each line read and classified, and what the program
// writes back from it: one target for both peers, which differ only in their framing. The input is
// the peer's bytes, with bytes at its end that choose the framing and where the output is cut.
//
// Invariants: the lines and the framing fault do not depend on how the output arrived; a line holds
// no line feed, is not blank and is valid UTF-8; nothing read is nested deeper than the reader's
// limit; a request has an id and is answered with one line that reads back as the answer to that
// id; a result, an error or a notification written again reads back the same; an unreadable line
// says why and keeps only an id that could answer it.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "agent/jsonrpc/line_framer.hpp"
#include "agent/jsonrpc/message_lines.hpp"
#include "agent/jsonrpc/message_reader.hpp"
#include "core/json_read.hpp"
#include "core/text.hpp"
#include "core/white_space.hpp"
#include "support/fuzz_support.hpp"

namespace {

using namespace vorlane::agent::jsonrpc;
using vorlane::core::is_valid_utf8;
using vorlane::fuzz::Cuts;
using vorlane::fuzz::require;

struct Framed {
    std::vector<std::string> lines;
    std::optional<FramingFault> fault;
    bool operator==(const Framed&) const = default;
};

Framed frame(std::string_view output, FramerOptions options, Cuts* cuts) {
    Framed framed;
    LineFramer framer(options);
    for (std::size_t at = 0; at < output.size() && !framed.fault;) {
        const std::size_t count = cuts != nullptr ? cuts->next() : output.size();
        framed.fault = framer.feed(output.substr(at, count), framed.lines);
        at += std::min(count, output.size() - at);
    }
    if (!framed.fault)
        framed.fault = framer.finish(framed.lines);
    return framed;
}

// The nesting of `value` (a scalar is 0 deep), found without recursion so that any depth can be
// measured.
std::size_t depth_of(const Json& value) {
    std::size_t deepest = 0;
    std::vector<std::pair<const Json*, std::size_t>> open{{&value, 0}};
    while (!open.empty()) {
        auto [node, depth] = open.back();
        open.pop_back();
        if (!node->is_structured())
            continue;
        deepest = std::max(deepest, depth + 1);
        for (const auto& child : *node)
            open.emplace_back(&child, depth + 1);
    }
    return deepest;
}

void require_shallow(const Json& value) {
    require(depth_of(value) <= vorlane::core::kMaxJsonDepth,
            "nothing read is deeper than the reader's limit");
}

// What `line` (one line this program wrote) reads back as.
Message read_back(const std::string& line) {
    require(line.ends_with('\n') && line.find('\n') == line.size() - 1 && is_valid_utf8(line),
            "a written message is one line of valid UTF-8");
    return read_message(line);
}

// Whether `value` still reads once written one level down, inside a message.
bool fits_in_a_message(const Json& value, std::size_t levels = 1) {
    return depth_of(value) + levels <= vorlane::core::kMaxJsonDepth;
}

void check_answer(const Json& id, const Outcome& outcome) {
    const auto again = read_back(answer_line(id, outcome));
    const auto* answer = std::get_if<Response>(&again);
    require(answer != nullptr && answer->id == id && answer->outcome == outcome,
            "an answer reads back the same under its id");
}

// What the program writes of a value it was sent (a tool's result goes to the model as compact
// JSON, a request's id into its answer): one line of valid UTF-8, whatever the value.
void check_written(const Json& value) {
    const auto text = compact(value);
    require(is_valid_utf8(text) && text.find('\n') == std::string::npos,
            "a value written again is valid UTF-8 on one line");
}

void check(Message message) {
    if (auto* request = std::get_if<Request>(&message)) {
        require(!request->id.is_null(), "a request has an id");
        check_written(request->id);
        check_written(request->params);
        require_shallow(request->id);
        require_shallow(request->params);
        if (fits_in_a_message(request->id))
            check_answer(request->id, RpcError{kMethodNotFound, "Method not found", std::nullopt});
        if (fits_in_a_message(request->params)) {
            const auto again = read_back(notification_line(request->method, request->params));
            const auto* notification = std::get_if<Notification>(&again);
            require(notification != nullptr && notification->method == request->method &&
                        notification->params == request->params,
                    "a notification reads back the same");
        }
    } else if (auto* notification = std::get_if<Notification>(&message)) {
        check_written(notification->params);
        require_shallow(notification->params);
    } else if (auto* response = std::get_if<Response>(&message)) {
        check_written(response->id);
        require_shallow(response->id);
        if (auto* error = std::get_if<RpcError>(&response->outcome)) {
            require(is_valid_utf8(error_summary(*error)), "an error's summary is valid UTF-8");
            if (error->data)
                require_shallow(*error->data);
        } else {
            const auto& result = std::get<Json>(response->outcome);
            check_written(result);
            require_shallow(result);
            if (fits_in_a_message(result) && fits_in_a_message(response->id))
                check_answer(response->id, response->outcome);
        }
    } else {
        const auto& unreadable = std::get<Unreadable>(message);
        require(!unreadable.description.empty(), "an unreadable line says why");
        require(!unreadable.id || unreadable.id->is_number() || unreadable.id->is_string(),
                "an unreadable line keeps only an id that could answer it");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The engine's MCP server (64 MiB lines, invalid UTF-8 replaced) or the delegated agent
    // (16 MiB lines, invalid UTF-8 refused), each also with a short cap that lines meet often.
    const auto choice = input.ConsumeIntegral<std::uint8_t>();
    const bool agent = (choice & 2) != 0;
    const FramerOptions options{(choice & 1) != 0 ? std::size_t{512}
                                : agent           ? std::size_t{16} << 20
                                                  : std::size_t{64} << 20,
                                agent ? Utf8Policy::Refuse : Utf8Policy::Replace};
    Cuts cuts(input.ConsumeIntegral<std::uint16_t>(), 64);
    const std::string output = input.ConsumeRemainingBytesAsString();

    const auto whole = frame(output, options, nullptr);
    require(frame(output, options, &cuts) == whole, "the lines do not depend on the reads");
    for (const auto& line : whole.lines) {
        require(line.find('\n') == std::string::npos, "a line holds no line feed");
        require(!vorlane::core::is_blank(line), "a line is not blank");
        require(is_valid_utf8(line), "a line is valid UTF-8");
        // Within the cap, each invalid byte having become the three of U+FFFD at most.
        require(line.size() <= 3 * options.max_line_bytes, "a line is within the cap");
        check(read_message(line));
    }
    return 0;
}
