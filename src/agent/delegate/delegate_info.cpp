/*
 * Reports the agent's version and models by opening a session just to read them.
 * agent_delegate_info cleans the program text, has may_start check it, and only then opens the
 * session, which is dropped when the coroutine ends.
 */
#include "agent/delegate/delegate_info.hpp"

#include "agent/acp/delegate_texts.hpp"
#include "agent/copilot/cli_location.hpp"
#include "core/text.hpp"
#include "core/white_space.hpp"

#include <fmt/format.h>

namespace vorlane::agent::delegate {

namespace {

// Fails when `program` may not be started by this command; a location that is no file is left
// to the opening, whose message says so.
Result<void, core::IpcError> may_start(const std::string& program, const core::Settings& settings) {
    const std::filesystem::path path(program);
    std::error_code error;
    if (!std::filesystem::exists(path, error) || std::filesystem::is_directory(path, error))
        return {};
    // This compares the spelling, not the file: a link to the saved program does not match and has
    // to pass is_cli_file instead.
    const bool saved = settings.inference && settings.inference->program == program;
    if (saved || copilot::is_cli_file(path))
        return {};
    return fail(
        core::IpcError::agent(fmt::format(texts::kNotTheCli, core::to_valid_utf8(program))));
}

}  // namespace

std::optional<std::string> program_argument(const std::optional<std::string>& raw) {
    if (!raw)
        return std::nullopt;
    std::string_view text = core::trim_white_space(*raw);
    // Handles a path pasted with quotes: "/opt/copilot" in quotes becomes /opt/copilot. Text of
    // only quotes or white space becomes nothing, which means a PATH search.
    while (!text.empty() && text.front() == '"')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == '"')
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    return std::string(text);
}

// The environment is held by reference and must outlive the awaitable; program and settings are
// taken by value, so the coroutine keeps its own.
boost::asio::awaitable<Result<DelegateInfo, core::IpcError>> agent_delegate_info(
    const DelegateEnvironment& environment, std::optional<std::string> program,
    core::Settings settings) {
    auto location = program_argument(program);
    if (location) {
        if (auto allowed = may_start(*location, settings); !allowed)
            co_return fail(std::move(allowed).error());
    }
    DelegateOptions options;
    options.program = std::move(location);
    options.info_only = true;
    auto opening = open_delegate_session(environment, std::move(options), settings.safety_mode);
    auto session = co_await std::move(opening);
    if (!session)
        co_return fail(std::move(session).error());
    co_return DelegateInfo{session->version, session->current_model, session->models};
}

}  // namespace vorlane::agent::delegate
