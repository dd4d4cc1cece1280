/*
 * Turns an IpcError into its outward forms: its two names, the sentence for the user, a one-line
 * debug string and a JSON object. One table, indexed by the kind's ordinal, supplies both names.
 * The wire form is put together from the other functions, so a change to their wording shows up
 * there too.
 */
#include "core/ipc_error.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>

#include "core/core_texts.hpp"

namespace vorlane::core {

namespace {

struct KindNames {
    std::string_view name;
    std::string_view wire;
};

// Row n belongs to the kind with ordinal n, so a kind inserted in the enum needs its row at the
// same place, or the kinds after it answer with a neighbour's names.
constexpr std::array<KindNames, 10> kKinds = {{
    {"EngineNotFound", "engineNotFound"},
    {"EngineStart", "engineStart"},
    {"EngineNotRunning", "engineNotRunning"},
    {"Query", "query"},
    {"Busy", "busy"},
    {"InvalidIdentifier", "invalidIdentifier"},
    {"Settings", "settings"},
    {"Agent", "agent"},
    {"Secrets", "secrets"},
    {"Internal", "internal"},
}};

// Quoted with the escapes a debug view needs to stay on one line and unambiguous.
std::string debug_quote(const std::string& text) {
    std::string out = "\"";
    // Unsigned, since as negative chars UTF-8 bytes from 0x80 up would fall into the
    // control-character branch below.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace

std::string_view kind_text(IpcError::Kind kind) {
    return kKinds[static_cast<size_t>(kind)].wire;
}

std::string_view kind_name(IpcError::Kind kind) {
    return kKinds[static_cast<size_t>(kind)].name;
}

std::string error_text(const IpcError& error) {
    switch (error.kind()) {
        // The factories give these two kinds an empty text, so the default branch would show the
        // user a blank message.
        case IpcError::Kind::EngineNotRunning:
            return texts::kEngineNotRunning;
        case IpcError::Kind::Busy:
            return texts::kBusy;
        default:
            return error.text();
    }
}

std::string debug_text(const IpcError& error) {
    std::string name(kind_name(error.kind()));
    if (error.kind() == IpcError::Kind::EngineNotRunning || error.kind() == IpcError::Kind::Busy) {
        return name;
    }
    return name + "(" + debug_quote(error.text()) + ")";
}

nlohmann::json error_to_wire(const IpcError& error) {
    // A plain json object keeps its keys in byte order: "kind" then "message".
    return nlohmann::json{{"kind", kind_text(error.kind())}, {"message", error_text(error)}};
}

}  // namespace vorlane::core
