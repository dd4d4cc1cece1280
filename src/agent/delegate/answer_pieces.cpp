/*
 * Merges waiting chunks of one assistant message into the first chunk, so that the turn handles
 * one longer piece. join_waiting_pieces tests the message with piece_update, then takes queued
 * messages while they pass the same test and carry the same message id.
 */
#include "agent/delegate/answer_pieces.hpp"

#include "core/json_lookup.hpp"

namespace vorlane::agent::delegate {

namespace {

using nlohmann::json;

// The update of a piece of the answer, or nullptr when `message` is not one.
const json* piece_update(const DelegatedTurnState& state, const acp::AgentMessage& message) {
    const auto* notification = std::get_if<acp::AgentNotification>(&message);
    if (notification == nullptr || notification->method != "session/update" ||
        !core::is_string_member(notification->params, "sessionId", state.session_id))
        return nullptr;
    const auto* update = core::find_member(notification->params, "update");
    // Later code relies on these tests: join_waiting_pieces dereferences messageId without a null
    // check, and piece_text reads the text with at(), which throws on a missing member.
    if (update == nullptr ||
        !core::is_string_member(*update, "sessionUpdate", "agent_message_chunk") ||
        core::find_member(*update, "_meta") != nullptr ||
        core::string_member(*update, "messageId") == nullptr ||
        core::string_at(*update, "/content/text") == nullptr)
        return nullptr;
    return update;
}

// The text of a piece that piece_update() accepted.
std::string& piece_text(acp::AgentMessage& piece) {
    auto& update = std::get<acp::AgentNotification>(piece).params.at("update");
    return update.at("content").at("text").get_ref<std::string&>();
}

}  // namespace

void join_waiting_pieces(const DelegatedTurnState& state, acp::AgentMessage& message,
                         acp::MessageReceiver& incoming) {
    const auto* update = piece_update(state, message);
    if (update == nullptr)
        return;
    // The reference stays valid during the loop, since appending changes only the text string and
    // leaves messageId in place.
    const std::string& id = *core::string_member(*update, "messageId");
    const auto same_message = [&](const acp::AgentMessage& next) {
        const auto* next_update = piece_update(state, next);
        return next_update != nullptr && *core::string_member(*next_update, "messageId") == id;
    };
    auto& text = piece_text(message);
    // With "Hel" in message and "lo", " you" waiting, the text becomes "Hello you"; a tool update
    // between those two would end the loop at "Hello".
    while (auto next = incoming.try_pop_if(same_message))
        text += piece_text(*next);
}

}  // namespace vorlane::agent::delegate
