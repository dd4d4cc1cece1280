/*
 * Merges a later piece of answer text into an earlier queued message when both belong to the same
 * answer. Each message is first reduced to pointers to its session id, message id and text, or to
 * nothing if it is not a plain answer chunk. Only when both qualify and their ids match is the
 * earlier message changed; the later one is only read.
 */
#include "agent/acp/answer_chunks.hpp"

#include "core/json_lookup.hpp"

namespace vorlane::agent::acp {

namespace {

using nlohmann::json;

// What tells a chunk from another: its session and message, and its text.
struct Chunk {
    // These point into the message's own JSON, so they are valid only while that message lives and
    // its params are not restructured.
    const std::string* session;
    const std::string* message;
    const std::string* text;
};

std::optional<Chunk> chunk_of(const AgentMessage& message) {
    const auto* notification = std::get_if<AgentNotification>(&message);
    if (notification == nullptr || notification->method != "session/update")
        return std::nullopt;
    const auto* session = core::string_member(notification->params, "sessionId");
    const auto* update = core::find_member(notification->params, "update");
    if (session == nullptr || update == nullptr ||
        !core::is_string_member(*update, "sessionUpdate", "agent_message_chunk") ||
        core::find_member(*update, "_meta") != nullptr)
        return std::nullopt;
    const auto* id = core::string_member(*update, "messageId");
    const auto* text = core::string_at(*update, "/content/text");
    if (id == nullptr || text == nullptr)
        return std::nullopt;
    return Chunk{session, id, text};
}

}  // namespace

bool join_chunk(AgentMessage& earlier, const AgentMessage& later) {
    const auto first = chunk_of(earlier);
    if (!first)
        return false;
    const auto next = chunk_of(later);
    if (!next || *next->session != *first->session || *next->message != *first->message)
        return false;
    // The checked lookups cannot fail here, since chunk_of has already found this path and a
    // string at its end. "Hel" followed by "lo" leaves "Hello" in the earlier message, which is
    // still a chunk and can take the next one.
    auto& update = std::get<AgentNotification>(earlier).params.at("update");
    update.at("content").at("text").get_ref<std::string&>() += *next->text;
    return true;
}

}  // namespace vorlane::agent::acp
