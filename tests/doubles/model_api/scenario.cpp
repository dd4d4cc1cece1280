/*
 * Turns scenario JSON into the list of replies that the server plays, checking it on the way. The
 * list is read entry by entry: unknown members are refused first, then each member is fetched with
 * its type checked and its default filled in. Any error is thrown with the position of the reply,
 * and then no part of the list is returned.
 */
#include "scenario.hpp"

#include <set>
#include <stdexcept>

namespace vorlane::doubles {

namespace {

// A member that `read_reply` learns to read must be added here too, or scenarios using it are
// refused. A misspelt name thus fails loudly instead of being ignored.
const std::set<std::string> kKnownMembers = {"status",        "contentType", "headers", "text",
                                             "toolCalls",     "finish",      "usage",   "redirect",
                                             "oversizeBytes", "bodyText",    "body",    "delayMs",
                                             "stall",         "chunked",     "cutBody"};

// Positions count from 0, so the second reply of a list is reported as "reply 1".
[[noreturn]] void refuse(std::size_t index, const std::string& what) {
    throw std::invalid_argument("reply " + std::to_string(index) + ": " + what);
}

template <typename T>
T member(const nlohmann::json& entry, const char* name, std::size_t index, T fallback) {
    // Only an absent member gets the fallback. One that is present as null is converted like any
    // other value, so a null `text` is refused as having the wrong type.
    if (!entry.contains(name))
        return fallback;
    try {
        return entry.at(name).get<T>();
    } catch (const nlohmann::json::exception&) {
        refuse(index, std::string("`") + name + "` has the wrong type");
    }
}

template <typename T>
std::optional<T> optional_member(const nlohmann::json& entry, const char* name, std::size_t index) {
    if (!entry.contains(name))
        return std::nullopt;
    // The fallback is never used, as the member is known to be present.
    return member<T>(entry, name, index, T());
}

ScriptedReply read_reply(const nlohmann::json& entry, std::size_t index) {
    if (!entry.is_object())
        refuse(index, "not an object");
    for (const auto& [name, value] : entry.items()) {
        if (!kKnownMembers.contains(name))
            refuse(index, "unknown member `" + name + "`");
    }
    ScriptedReply reply;
    reply.redirect = optional_member<std::string>(entry, "redirect", index);
    // Depends on `redirect` having been read. {"redirect": "/x"} gives 307, while an explicit
    // status of 302 is kept.
    reply.status = member<unsigned>(entry, "status", index, reply.redirect ? 307 : 200);
    reply.content_type = member<std::string>(entry, "contentType", index, reply.content_type);
    const auto headers = member<nlohmann::json>(entry, "headers", index, nlohmann::json::object());
    for (const auto& [name, value] : headers.items()) {
        if (!value.is_string())
            refuse(index, "header `" + name + "` is not a string");
        reply.headers.emplace_back(name, value.get<std::string>());
    }
    reply.text = optional_member<std::string>(entry, "text", index);
    const auto calls = member<nlohmann::json>(entry, "toolCalls", index, nlohmann::json::array());
    for (const auto& call : calls) {
        ScriptedToolCall made;
        made.id = optional_member<std::string>(call, "id", index);
        made.name = member<std::string>(call, "name", index, "");
        made.arguments = member<nlohmann::json>(call, "arguments", index, nlohmann::json::object());
        reply.tool_calls.push_back(std::move(made));
    }
    reply.finish = optional_member<std::string>(entry, "finish", index);
    // Kept as raw JSON without a check of its form, as is `body` below.
    if (entry.contains("usage"))
        reply.usage = entry["usage"];
    reply.oversize_bytes = optional_member<std::uint64_t>(entry, "oversizeBytes", index);
    reply.body_text = optional_member<std::string>(entry, "bodyText", index);
    if (entry.contains("body"))
        reply.body = entry["body"];
    reply.delay = std::chrono::milliseconds(member<std::uint64_t>(entry, "delayMs", index, 0));
    reply.stall = member<bool>(entry, "stall", index, false);
    reply.chunked = member<bool>(entry, "chunked", index, false);
    reply.cut_body = member<bool>(entry, "cutBody", index, false);
    return reply;
}

}  // namespace

std::vector<ScriptedReply> read_scenario(const nlohmann::json& scenario) {
    // Both branches name existing values, so the list is referred to and not copied. An object
    // without "replies" is passed on as it is and fails the array test.
    const nlohmann::json& list =
        scenario.is_object() && scenario.contains("replies") ? scenario["replies"] : scenario;
    if (!list.is_array())
        throw std::invalid_argument("a scenario is a list of replies or {\"replies\": [...]}");
    std::vector<ScriptedReply> replies;
    for (std::size_t i = 0; i < list.size(); ++i)
        replies.push_back(read_reply(list[i], i));
    return replies;
}

}  // namespace vorlane::doubles
