// save_text_file, open_link, reveal_log, clipboard_write_text.
#include <fmt/format.h>

#include <cerrno>
#include <filesystem>

#include "async/blocking.hpp"
#include "async/oneshot.hpp"
#include "base/errno_text.hpp"
#include "base/replace_file.hpp"
#include "core/json_write.hpp"
#include "ipc/commands.hpp"
#include "ipc/ipc_texts.hpp"
#include "ipc/proposed_file_name.hpp"
#include "ipc/wire/plain_json.hpp"

namespace vorlane::ipc {
namespace {

using platform::SaveAnswer;

// Any kind other than "csv" and "json" gets the last filter; save_text_file lists only "jsonl"
// beside those two.
platform::SaveFilter filter_for(const std::string& kind) {
    if (kind == "csv")
        return {"CSV", "csv"};
    if (kind == "json")
        return {"JSON", "json"};
    return {"JSON Lines", "jsonl"};
}

}  // namespace

// All arguments are read before the dialog opens, so a malformed call never shows one. A cancelled
// dialog is a success whose saved path is null; only a dropped dialog, an unusable location or a
// failed write rejects the call. `call` is held by reference across both waits, so the caller must
// keep it alive until the task ends.
Task<CommandOutcome> save_text_file(CommandCall& call) {
    auto suggested = call.args.text("suggestedName");
    if (!suggested)
        co_return fail(suggested.error());
    auto kind = call.args.variant("kind", {"csv", "json", "jsonl"});
    if (!kind)
        co_return fail(kind.error());
    auto contents = call.args.text("contents");
    if (!contents)
        co_return fail(contents.error());

    // The dialog answers once on the main loop; a callback dropped unanswered (the dialog never
    // ran) releases the sender, which the wait sees as a closed channel.
    auto channel = async::oneshot<SaveAnswer>();
    auto sender = std::make_shared<async::OneshotSender<SaveAnswer>>(std::move(channel.sender));
    call.host.save_dialog->ask({proposed_file_name(*suggested), filter_for(*kind)},
                               [sender](SaveAnswer answer) { sender->send(std::move(answer)); });
    // Drops this coroutine's share of the sender, leaving the callback's as the only one. If it
    // were kept, a callback dropped unanswered would not close the channel and the wait below
    // would never end.
    sender.reset();
    auto answer = co_await channel.receiver.receive();
    if (!answer)
        co_return command_failure(IpcError::internal(texts::kSaveDialogClosed));
    if (std::holds_alternative<platform::SaveCancelled>(*answer))
        co_return core::to_compact_json(wire::saved_path_json(std::nullopt));
    if (const auto* not_path = std::get_if<platform::SaveNotAPath>(&*answer))
        co_return command_failure(
            IpcError::internal(fmt::format(texts::kNotWritableLocation, not_path->reason)));

    // The blocking work owns what it writes: it runs to its end even if this wait is cancelled.
    struct WriteJob {
        std::string path;
        std::string contents;
    };
    // Shared by this coroutine and the write closure: the worker may outlive the wait, and after
    // it the path is still needed here for the error text and the reply.
    auto job = std::make_shared<WriteJob>();
    // std::get throws on any other alternative, so the cancelled and not-a-path answers must have
    // returned by now.
    job->path = std::get<platform::SavePath>(*answer).path;
    job->contents = std::move(*contents);
    // Named, not a temporary of the co_await expression: GCC 12 may destroy such temporaries twice.
    auto write = [job] { return base::replace_file(job->path, job->contents); };
    // Declared outside the try so that the two kinds of failure stay apart: an exception is
    // reported by its own text without the path, a refused replacement by the path and the text of
    // its errno.
    Result<void, base::ReplaceFailure> written;
    try {
        written = co_await async::run_blocking(call.host.blocking, std::move(write));
    } catch (const std::exception& error) {
        co_return command_failure(
            IpcError::internal(fmt::format(texts::kCouldNotSaveFile, error.what())));
    }
    if (!written)
        co_return command_failure(IpcError::internal(
            fmt::format(texts::kCouldNotSave, job->path, base::errno_text(written.error().error))));
    co_return core::to_compact_json(wire::saved_path_json(job->path));
}

// The page sends a key, not an address: what is opened comes from the host's help_links, so a key
// with no entry there fails before the opener is called. A bad argument goes through fail(), later
// failures through command_failure().
CommandOutcome open_link(CommandCall& call) {
    auto link = call.args.variant("link", {"docs", "queryLibrary", "issues"});
    if (!link)
        return fail(link.error());
    auto address = call.host.help_links.find(*link);
    if (address == call.host.help_links.end())
        return command_failure(IpcError::internal(fmt::format(texts::kNoAddress, *link)));
    auto opened = call.host.opener->open_address(address->second);
    if (!opened)
        return command_failure(
            IpcError::internal(fmt::format(texts::kCouldNotOpen, address->second, opened.error())));
    return core::to_compact_json(wire::done_json());
}

// Checks in turn that a log with a path exists, that the path can be made absolute and that it
// names a regular file. A folder at that path sets no error code, so the message falls back to the
// text for ENOENT.
CommandOutcome reveal_log(CommandCall& call) {
    const auto& log = call.state->log;
    if (!log || !log->path())
        return command_failure(IpcError::internal(texts::kNoLog));
    // The path as the log holds it, used in the messages and the reply; the absolute form serves
    // only the check and the file manager.
    const std::string shown = log->path()->string();
    std::error_code error;
    // The overload taking an error_code reports failure through it instead of throwing, so it can
    // become a command failure.
    const auto absolute = std::filesystem::absolute(*log->path(), error);
    if (error)
        return command_failure(
            IpcError::internal(fmt::format(texts::kCouldNotShow, shown, error.message())));
    // The file manager would happily open a folder for a file that is gone; say so instead.
    if (!std::filesystem::is_regular_file(absolute, error))
        return command_failure(IpcError::internal(fmt::format(
            texts::kCouldNotShow, shown, base::errno_text(error ? error.value() : ENOENT))));
    auto revealed = call.host.opener->reveal_file(absolute.string());
    if (!revealed)
        return command_failure(
            IpcError::internal(fmt::format(texts::kCouldNotShow, shown, revealed.error())));
    return core::to_compact_json(wire::path_json(shown));
}

// Answers only after the clipboard has reported, so a refused write reaches the page as a failure
// with its cause.
CommandOutcome clipboard_write_text(CommandCall& call) {
    auto text = call.args.text("text");
    if (!text)
        return fail(text.error());
    auto written = call.host.clipboard->write_text(*text);
    if (!written)
        return command_failure(
            IpcError::internal(fmt::format(texts::kCouldNotCopy, written.error())));
    return core::to_compact_json(wire::done_json());
}

}  // namespace vorlane::ipc
