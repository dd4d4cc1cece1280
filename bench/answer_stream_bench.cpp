// A delegated agent's streamed answer through the workbench's own code, in one process: the
// agent's output cut into lines, read as messages and queued (the ACP reader, which joins the
// pieces that wait together), then each queued message handled by the delegated turn and written
// as the page's channel message (the turn's sink and encoder).
// The same lines as the window bench: 200,000 one-word pieces and 1,001 pieces of 1,000
// characters. Prints the medians of a few rounds, per piece, for each of the two halves.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "agent/acp/message_queue.hpp"
#include "agent/delegate/agent_messages.hpp"
#include "agent/jsonrpc/line_framer.hpp"
#include "agent/jsonrpc/message_reader.hpp"
#include "agent/turnlog/turn_log.hpp"
#include "ipc/wire/agent_json.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using vorlane::agent::acp::AgentMessage;
namespace jsonrpc = vorlane::agent::jsonrpc;
namespace delegate = vorlane::agent::delegate;

constexpr int kRounds = 5;

std::string chunk_line(const std::string& message_id, const std::string& text) {
    return R"({"jsonrpc":"2.0","method":"session/update","params":{"sessionId":"s-1","update":)"
           R"({"sessionUpdate":"agent_message_chunk","messageId":")" +
           message_id + R"(","content":{"type":"text","text":")" + text + "\"}}}}\n";
}

std::string repeated(const std::string& line, std::size_t times) {
    std::string out;
    out.reserve(line.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += line;
    return out;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Timings {
    double reading = 0;   // microseconds
    double handling = 0;  // microseconds
    std::size_t written = 0;
};

// Reads the agent's output in 64 KiB reads, as the connection does, and hands the messages of each
// read to the delegated turn's handling, whose sink writes each event as its channel text.
Timings stream(const std::string& output) {
    Timings timings;
    jsonrpc::LineFramer framer({64 * 1024 * 1024, jsonrpc::Utf8Policy::Refuse});
    vorlane::agent::turnlog::TurnLog sink("github_copilot", "", vorlane::core::SafetyMode::ReadOnly,
                                          nullptr, [&](const vorlane::agent::AgentEvent& event) {
                                              const auto text =
                                                  vorlane::ipc::wire::agent_event_text(event);
                                              timings.written += text.size();
                                          });
    delegate::DelegatedTurnState state;
    state.session_id = "s-1";
    std::vector<std::string> lines;
    auto [sender, receiver] = vorlane::agent::acp::message_queue();
    for (std::size_t at = 0; at < output.size(); at += 64 * 1024) {
        const auto start = Clock::now();
        lines.clear();
        framer.feed(std::string_view(output).substr(at, 64 * 1024), lines);
        for (auto& line : lines) {
            auto message = jsonrpc::read_message(line);
            if (auto* notification = std::get_if<jsonrpc::Notification>(&message))
                sender.push(std::move(*notification));
        }
        const auto read = Clock::now();
        while (auto message = receiver.try_pop())
            delegate::handle_agent_message(state, std::move(*message), sink);
        const auto handled = Clock::now();
        timings.reading += std::chrono::duration<double, std::micro>(read - start).count();
        timings.handling += std::chrono::duration<double, std::micro>(handled - read).count();
    }
    return timings;
}

void measure(const char* name, const std::string& line, std::size_t pieces) {
    const auto output = repeated(line, pieces);
    std::vector<double> reading, handling;
    std::size_t written = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto timings = stream(output);
        reading.push_back(timings.reading);
        handling.push_back(timings.handling);
        written = timings.written;
    }
    std::printf(
        "%s: reading %.2f us/piece (%.0f ms), handling and encoding %.2f us/piece (%.0f ms); "
        "%zu bytes of channel text\n",
        name, median(reading) / pieces, median(reading) / 1000, median(handling) / pieces,
        median(handling) / 1000, written);
}

}  // namespace

int main() {
    measure("200,000 one-word pieces", chunk_line("m2", "word "), 200000);
    const std::string sentence =
        "The **instances** in `us-east-1` run as expected; see [the console]"
        "(https://console.example/ec2). ";
    std::string piece;
    while (piece.size() < 998)
        piece += sentence;
    piece = piece.substr(0, 998) + "\\n\\n";
    measure("1,001 pieces of 1,000 characters", chunk_line("m1", piece), 1001);
}
