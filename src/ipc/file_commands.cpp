// save_text_file, open_link, reveal_log, clipboard_write_text.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <filesystem>
#include <future>

#include "ipc/commands.hpp"
#include "ipc/text_file_writer.hpp"
#include "platform/errno_text.hpp"

namespace vorlane::ipc {
namespace {

using platform::SaveAnswer;

std::string json_text(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Hands the dialog's answer to the waiting command. A callback dropped without an answer (the
// dialog never ran) closes the wait with nothing.
class AnswerSlot {
  public:
    AnswerSlot() : future_(promise_.get_future()) {}
    ~AnswerSlot() {
        if (!answered_)
            promise_.set_value(std::nullopt);
    }
    void answer(SaveAnswer value) {
        if (answered_)
            return;
        answered_ = true;
        promise_.set_value(std::move(value));
    }
    std::future<std::optional<SaveAnswer>> take_future() { return std::move(future_); }

  private:
    std::promise<std::optional<SaveAnswer>> promise_;
    std::future<std::optional<SaveAnswer>> future_;
    bool answered_ = false;
};

platform::SaveFilter filter_for(const std::string& kind) {
    if (kind == "csv")
        return {"CSV", "csv"};
    if (kind == "json")
        return {"JSON", "json"};
    return {"JSON Lines", "jsonl"};
}

}  // namespace

CommandOutcome save_text_file(CommandCall& call) {
    auto suggested = call.args.text("suggestedName");
    if (!suggested)
        return fail(suggested.error());
    auto kind = call.args.variant("kind", {"csv", "json", "jsonl"});
    if (!kind)
        return fail(kind.error());
    auto contents = call.args.text("contents");
    if (!contents)
        return fail(contents.error());

    auto slot = std::make_shared<AnswerSlot>();
    auto future = slot->take_future();
    call.host.save_dialog->ask({proposed_file_name(*suggested), filter_for(*kind)},
                               [slot](SaveAnswer answer) { slot->answer(std::move(answer)); });
    slot.reset();
    const std::optional<SaveAnswer> answer = future.get();
    if (!answer)
        return command_failure(IpcError::internal("The save dialog closed unexpectedly."));
    if (std::holds_alternative<platform::SaveCancelled>(*answer))
        return std::string("null");
    if (const auto* not_path = std::get_if<platform::SaveNotAPath>(&*answer))
        return command_failure(IpcError::internal(
            fmt::format("That location cannot be written to: {}", not_path->reason)));

    const std::string& path = std::get<platform::SavePath>(*answer).path;
    try {
        auto written = replace_file_contents(path, *contents);
        if (!written)
            return command_failure(
                IpcError::internal(fmt::format("Could not save {}: {}", path, written.error())));
    } catch (const std::exception& error) {
        return command_failure(
            IpcError::internal(fmt::format("Could not save the file: {}", error.what())));
    }
    return json_text(path);
}

CommandOutcome open_link(CommandCall& call) {
    auto link = call.args.variant("link", {"docs", "queryLibrary", "issues"});
    if (!link)
        return fail(link.error());
    auto address = call.host.help_links.find(*link);
    if (address == call.host.help_links.end())
        return command_failure(IpcError::internal(
            fmt::format("Could not open {}: no address is configured for it", *link)));
    auto opened = call.host.opener->open_address(address->second);
    if (!opened)
        return command_failure(IpcError::internal(
            fmt::format("Could not open {}: {}", address->second, opened.error())));
    return std::string("null");
}

CommandOutcome reveal_log(CommandCall& call) {
    const auto& log = call.state->log;
    if (!log || !log->path())
        return command_failure(
            IpcError::internal("No log is being kept, because its folder could not be created."));
    const std::string shown = log->path()->string();
    std::error_code error;
    const auto absolute = std::filesystem::absolute(*log->path(), error);
    if (error)
        return command_failure(
            IpcError::internal(fmt::format("Could not show {}: {}", shown, error.message())));
    // The file manager would happily open a folder for a file that is gone; say so instead.
    if (!std::filesystem::is_regular_file(absolute, error))
        return command_failure(IpcError::internal(fmt::format(
            "Could not show {}: {}", shown, platform::errno_text(error ? error.value() : ENOENT))));
    auto revealed = call.host.opener->reveal_file(absolute.string());
    if (!revealed)
        return command_failure(
            IpcError::internal(fmt::format("Could not show {}: {}", shown, revealed.error())));
    return json_text(shown);
}

CommandOutcome clipboard_write_text(CommandCall& call) {
    auto text = call.args.text("text");
    if (!text)
        return fail(text.error());
    auto written = call.host.clipboard->write_text(*text);
    if (!written)
        return command_failure(IpcError::internal(
            fmt::format("Could not copy to the clipboard: {}", written.error())));
    return std::string("null");
}

}  // namespace vorlane::ipc
