/*
 * Runs a program with `--version` and takes the version word from the first non-blank line it
 * prints. Reading the output, draining the error stream and waiting for the child's end run
 * together, raced against a timer. If the timer wins, the child is killed and reaped; otherwise
 * the kept output is parsed, unless reading it failed. Parsing splits the text into lines, and the
 * deciding line into words at Unicode white space.
 */
#include "engine/version_check.hpp"

#include "base/errno_text.hpp"
#include "engine/display_path.hpp"
#include "engine/engine_texts.hpp"
#include "engine/seconds_text.hpp"
#include "platform/child_wait.hpp"
#include "platform/line_splitter.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fmt/format.h>

#include <vector>

namespace vorlane::engine {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

namespace {

// Decodes one UTF-8 scalar at the front of `text` (valid input: the splitter has cleaned it).
char32_t next_scalar(std::string_view text, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[0]);
    // The lead byte gives the length. It is at least 1, so a caller stepping by it moves forward,
    // and the clamp below keeps a sequence cut short by the end of `text` from being read past it.
    length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length > text.size())
        length = text.size();
    // The mask drops the lead byte's length bits. For C2 A0 the length is 2 and the mask 0x1F,
    // leaving 2; the loop then makes (2 << 6) | 0x20 = 0xA0, the no-break space.
    char32_t scalar = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        scalar = (scalar << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    return scalar;
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The words are views into `line`, so they last only as long as its characters do. Runs of white
// space yield no empty words.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t start = 0, at = 0;
    bool in_word = false;
    while (at < line.size()) {
        std::size_t length = 1;
        const bool blank = is_white_space(next_scalar(line.substr(at), length));
        if (blank && in_word)
            words.push_back(line.substr(start, at - start));
        if (!blank && !in_word)
            start = at;
        in_word = !blank;
        at += length;
    }
    // A word that reaches the end of the line has no blank after it to close it. In "vorlane 1.2"
    // the loop adds "vorlane" at offset 7, and "1.2" is added here.
    if (in_word)
        words.push_back(line.substr(start));
    return words;
}

}  // namespace

std::optional<std::string> parse_version_output(std::string_view output) {
    std::optional<std::string> version;
    bool decided = false;
    platform::LineSplitter splitter([&](std::string line) {
        if (decided)
            return;
        const auto words = split_words(line);
        if (words.empty())
            return;
        // Set before the checks, so the first non-blank line settles the matter even when it does
        // not match. A banner line followed by "vorlane 1.2" gives nothing.
        decided = true;
        if (words.size() < 2 || words[0] != "vorlane")
            return;
        // Only the second word counts: "vorlane v1.2.3 beta" gives "1.2.3", while "vorlane version
        // 1.2" gives nothing, because stripping the 'v' leaves "ersion".
        auto second = words[1];
        while (!second.empty() && second.front() == 'v')
            second.remove_prefix(1);
        if (second.empty() || second.front() < '0' || second.front() > '9')
            return;
        // Copied because `second` points into `line`, which is gone once the callback returns.
        version = std::string(second);
    });
    splitter.feed(output);
    splitter.finish();
    return version;
}

asio::awaitable<Result<std::string, std::string>> check_engine_version(
    std::filesystem::path program, std::chrono::milliseconds limit) {
    const auto shown = display_path(program);
    platform::ChildSpec spec;
    spec.command = {program, {"--version"}, {}};
    spec.output = platform::Stdio::Pipe;
    spec.error = platform::Stdio::Pipe;
    auto started = platform::spawn_child(spec);
    if (!started) {
        co_return fail(
            fmt::format(texts::kCouldNotRun, shown, base::errno_text(started.error().error)));
    }
    auto& child = *started;

    // Only the first kVersionOutputBytes are looked at; the rest is drained unread, so a program
    // that prints without end neither fills memory nor dies of a closed pipe.
    std::string kept;
    int read_error = 0;
    // The coroutine lambdas here are named because their captures live in the closure object,
    // which must outlast the suspended coroutine.
    auto collect = [&]() -> asio::awaitable<void> {
        auto read_output = [&]() -> asio::awaitable<void> {
            // Named first: g++ 12 may destroy a temporary inside a co_await twice.
            auto output = child.take_output();
            std::function<void(std::string_view)> feed = [&](std::string_view bytes) {
                // `kept` never exceeds the cap, so the subtraction cannot wrap. With 65000 bytes
                // kept, a 4096-byte chunk adds 536; later chunks add nothing.
                kept.append(bytes.substr(0, kVersionOutputBytes - kept.size()));
            };
            const int error = co_await platform::read_to_end(std::move(output), std::move(feed));
            if (error != 0 && read_error == 0)
                read_error = error;
        };
        // Drained although nothing looks at it: a child blocked on a full error pipe would never
        // end.
        auto drain_error = [&]() -> asio::awaitable<void> {
            auto error = child.take_error();
            std::function<void(std::string_view)> discard = [](std::string_view) {};
            co_await platform::read_to_end(std::move(error), std::move(discard));
        };
        auto ended = [&]() -> asio::awaitable<void> { co_await platform::reap_when_ended(child); };
        co_await (read_output() && drain_error() && ended());
    };
    asio::steady_timer timer(co_await asio::this_coro::executor, limit);
    boost::system::error_code ignored;
    const auto outcome = co_await (
        collect() || timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored)));
    // Index 1 is the timer. The operator has by then cancelled `collect`, including its wait for
    // the child, so the child must be reaped again here, after the kill that lets that wait end.
    if (outcome.index() == 1) {
        child.kill_group();
        co_await platform::reap_when_ended(child);
        co_return fail(fmt::format(texts::kVersionTimedOut, shown, seconds_text(limit)));
    }
    // Checked before parsing, so output cut short by a read error is not taken for a version.
    if (read_error != 0) {
        co_return fail(fmt::format(texts::kCouldNotRun, shown, base::errno_text(read_error)));
    }
    if (auto version = parse_version_output(kept))
        co_return *version;
    co_return fail(fmt::format(texts::kNotVorlane, shown));
}

}  // namespace vorlane::engine
