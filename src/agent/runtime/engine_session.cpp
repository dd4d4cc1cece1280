/*
 * Opens, closes and checks a session with an engine process over MCP. open_engine_session moves
 * the child's pipes into a client and runs handshake_and_list under one timeout; that coroutine
 * fills the session and records its progress in an Opening, from which the failure text is chosen.
 * A successful session goes to the caller, who gives it up to close_engine_session for an orderly
 * end and can ask is_closed in between.
 */
#include "agent/runtime/engine_session.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "agent/agent_texts.hpp"
#include "agent/runtime/engine_requests.hpp"
#include "async/race.hpp"
#include "core/client_identity.hpp"

namespace vorlane::agent::runtime {

namespace {

using mcp::Json;

// The MCP revision this client speaks.
constexpr std::string_view kMcpProtocolVersion = "2025-11-25";
constexpr std::size_t kHandshakeTailLines = 8;
// How long a failed opening waits for the engine's end, so that its error output is complete.
constexpr auto kExitDrainLimit = std::chrono::seconds(2);

// The cast keeps fractions of a second: 1500 ms gives 1.5, where integer division would give 1.
std::string timed_out(std::chrono::milliseconds limit) {
    return fmt::format(texts::kTimedOut, static_cast<double>(limit.count()) / 1000);
}

// The tool must be an object with a string name. The other members are optional: one that is
// absent or of the wrong type is passed over, and the ToolSpec default stays.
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

// How far the opening came, and why it stopped; written by the opening, read once it has ended
// or its time has run out.
struct Opening {
    bool listing = false;  // the handshake succeeded; the tools are being listed
    std::optional<mcp::HandshakeFailure> handshake_failed;
    std::optional<mcp::McpFailure> listing_failed;
};

boost::asio::awaitable<void> handshake_and_list(EngineToolSession& session, Opening& opening) {
    auto handshake = co_await session.service->initialize(client_initialize_params());
    if (!handshake) {
        opening.handshake_failed = std::move(handshake).error();
        co_return;
    }
    if (auto text = handshake->find("instructions"); text != handshake->end() && text->is_string())
        session.instructions = text->get<std::string>();
    session.protocol_version = (*handshake)["protocolVersion"].get<std::string>();
    // Set before the listing is awaited, so that a timeout from here on is reported as a failed
    // listing and not as a failed handshake.
    opening.listing = true;
    auto listing = co_await mcp::list_tools(*session.service);
    if (!listing) {
        opening.listing_failed = std::move(listing).error();
        co_return;
    }
    for (const auto& tool : *listing)
        session.tools.push_back(tool_spec(tool));
}

bool oversized(const Opening& opening) {
    using Kind = mcp::McpFailure::Kind;
    return (opening.handshake_failed &&
            opening.handshake_failed->failure.kind == Kind::Oversized) ||
           (opening.listing_failed && opening.listing_failed->kind == Kind::Oversized);
}

}  // namespace

Json client_initialize_params() {
    return Json{{"protocolVersion", kMcpProtocolVersion},
                {"clientInfo", {{"name", core::kClientName}, {"version", core::kClientVersion}}},
                {"capabilities", {{"elicitation", {{"form", Json::object()}}}}}};
}

boost::asio::awaitable<Result<std::unique_ptr<EngineToolSession>, core::IpcError>>
open_engine_session(boost::asio::any_io_executor executor, platform::PipedChild process,
                    std::shared_ptr<ApprovalState> approvals, SessionLimits limits) {
    auto session = std::make_unique<EngineToolSession>();
    session->stderr_tail = process.log;
    session->child_guard = std::move(process.child);
    session->input_rounds = limits.input_rounds;
    session->owed_answers = limits.owed_answers;
    session->exit_grace = limits.exit_grace;
    session->service = std::make_unique<mcp::McpClient>(
        executor, std::move(process.output), std::move(process.input),
        engine_request_handler(std::move(approvals)));

    Opening opening;
    // The session and the opening are passed by reference and outlive the wait, so what the
    // coroutine wrote before a timeout can still be read below.
    auto opened =
        co_await async::with_timeout(handshake_and_list(*session, opening), limits.opening);
    const bool in_time = opened.has_value();
    if (in_time && !opening.handshake_failed && !opening.listing_failed)
        co_return session;

    // From here the session is not handed out. The returns for an oversized line and a failed
    // listing end the process by destroying the session with its child_guard; the handshake path
    // stops it first, because it quotes the error output.
    session->service.reset();
    // Tested before the stages are told apart, because an oversized line can stop either of them
    // and has a text of its own.
    if (oversized(opening))
        co_return fail(core::IpcError::agent(texts::kEngineLineTooLong));
    if (opening.listing) {
        // An opening that ended in time but failed has recorded its failure, and listing is set
        // only after the handshake passed. So listing_failed holds a value here when in_time is
        // true, and by the same reasoning handshake_failed does further down. After a timeout
        // neither may be read.
        const auto why =
            in_time ? mcp::failure_text(*opening.listing_failed) : timed_out(limits.opening);
        co_return fail(core::IpcError::agent(fmt::format(texts::kListingFailed, why)));
    }
    const auto why = in_time ? mcp::handshake_failure_text(*opening.handshake_failed)
                             : timed_out(limits.opening);
    if (session->child_guard)
        co_await platform::stop_child(*session->child_guard, kExitDrainLimit);
    const auto tail = session->stderr_tail ? session->stderr_tail->last_lines(kHandshakeTailLines)
                                           : std::vector<std::string>{};
    co_return fail(
        core::IpcError::agent(fmt::format(texts::kHandshakeFailed, why, fmt::join(tail, "\n"))));
}

boost::asio::awaitable<void> close_engine_session(std::unique_ptr<EngineToolSession> session) {
    if (!session)
        co_return;
    if (session->service) {
        // The order matters: the client first settles the owed answers, then its background task
        // is waited for, and only after that is the client destroyed, so the task does not outlive
        // it.
        co_await session->service->close(session->owed_answers, session->exit_grace);
        auto task = session->service->take_task();
        if (task)
            co_await task->wait();
        session->service.reset();
    }
    // The engine may use exit_grace to leave by itself; resetting child_guard below ends one that
    // is still running.
    if (session->child_guard)
        co_await platform::wait_for_end(*session->child_guard, session->exit_grace);
    session->tools.clear();
    session->stderr_tail.reset();
    session->child_guard.reset();
}

bool is_closed(const EngineToolSession& session) {
    if (!session.service || session.service->cancelled() || session.service->connection_ended())
        return true;
    // Without a child_guard the state of the client alone decides.
    return session.child_guard && session.child_guard->end().has_value();
}

}  // namespace vorlane::agent::runtime
