#include "agent/runtime/engine_session.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "agent/agent_texts.hpp"
#include "agent/runtime/engine_requests.hpp"
#include "async/race.hpp"

namespace vorlane::agent::runtime {

namespace {

using mcp::Json;

constexpr std::size_t kHandshakeTailLines = 8;
// How long a failed opening waits for the engine's end, so that its error output is complete.
constexpr auto kExitDrainLimit = std::chrono::seconds(2);

std::string joined(const std::vector<std::string>& lines) {
    return fmt::format("{}", fmt::join(lines, "\n"));
}

std::string timed_out(std::chrono::milliseconds limit) {
    return fmt::format(fmt::runtime(texts::kTimedOut), static_cast<double>(limit.count()) / 1000);
}

ToolSpec tool_spec(const Json& tool) {
    ToolSpec spec;
    spec.name = tool["name"].get<std::string>();
    if (auto text = tool.find("description"); text != tool.end() && text->is_string())
        spec.description = text->get<std::string>();
    if (auto schema = tool.find("inputSchema"); schema != tool.end() && schema->is_object())
        spec.input_schema = *schema;
    if (auto notes = tool.find("annotations"); notes != tool.end() && notes->is_object())
        if (auto hint = notes->find("destructiveHint"); hint != notes->end() && hint->is_boolean())
            spec.destructive = hint->get<bool>();
    return spec;
}

}  // namespace

Json client_initialize_params() {
    return Json{{"protocolVersion", texts::kProtocolVersion},
                {"clientInfo", {{"name", texts::kClientName}, {"version", texts::kClientVersion}}},
                {"capabilities", {{"elicitation", {{"form", Json::object()}}}}}};
}

boost::asio::awaitable<Result<std::unique_ptr<EngineToolSession>, core::IpcError>>
open_engine_session(boost::asio::any_io_executor executor, engine::McpProcess process,
                    std::shared_ptr<ApprovalState> approvals, SessionLimits limits) {
    auto session = std::make_unique<EngineToolSession>();
    session->stderr_tail = process.log;
    session->child_guard = std::move(process.child);
    session->input_rounds = limits.input_rounds;
    session->service = std::make_unique<mcp::McpClient>(
        executor, std::move(process.output), std::move(process.input),
        engine_request_handler(std::move(approvals)));

    auto handshake = co_await async::with_timeout(
        session->service->initialize(client_initialize_params()), limits.handshake);
    std::optional<std::string> broken;
    if (!handshake)
        broken = timed_out(limits.handshake);
    else if (!*handshake)
        broken = handshake->error();
    if (broken) {
        session->service.reset();
        if (session->child_guard)
            co_await engine::stop_child(*session->child_guard, kExitDrainLimit);
        const auto tail = session->stderr_tail
                              ? session->stderr_tail->last_lines(kHandshakeTailLines)
                              : std::vector<std::string>{};
        co_return fail(core::IpcError::agent(
            fmt::format(fmt::runtime(texts::kHandshakeFailed), *broken, joined(tail))));
    }
    const Json& result = handshake->value();
    if (auto text = result.find("instructions"); text != result.end() && text->is_string())
        session->instructions = text->get<std::string>();
    session->protocol_version = result["protocolVersion"].get<std::string>();

    auto listing = co_await async::with_timeout(mcp::list_tools(*session->service), limits.listing);
    std::optional<std::string> unlisted;
    if (!listing)
        unlisted = timed_out(limits.listing);
    else if (!*listing)
        unlisted = listing->error().text;
    if (unlisted)
        co_return fail(
            core::IpcError::agent(fmt::format(fmt::runtime(texts::kListingFailed), *unlisted)));
    for (const auto& tool : listing->value())
        session->tools.push_back(tool_spec(tool));
    co_return session;
}

boost::asio::awaitable<void> close_engine_session(std::unique_ptr<EngineToolSession> session) {
    if (!session)
        co_return;
    if (session->service) {
        session->service->cancel();
        auto task = session->service->take_task();
        if (task)
            co_await task->wait();
        session->service.reset();
    }
    session->tools.clear();
    session->stderr_tail.reset();
    session->child_guard.reset();
}

bool is_closed(const EngineToolSession& session) {
    if (!session.service || session.service->cancelled() || session.service->connection_ended())
        return true;
    return session.child_guard && session.child_guard->end().has_value();
}

}  // namespace vorlane::agent::runtime
