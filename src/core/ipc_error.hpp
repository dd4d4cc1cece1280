#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace vorlane::core {

// The program-wide error. Every operation a command can reach fails with one of these; the text it
// carries is the whole message for the user and is never prefixed or replaced.
class IpcError {
  public:
    // The variants, in their fixed order (the value is the ordinal).
    enum class Kind : std::uint8_t {
        EngineNotFound,
        EngineStart,
        EngineNotRunning,
        Query,
        Busy,
        InvalidIdentifier,
        Settings,
        Agent,
        Secrets,
        Internal,
    };

    IpcError() : IpcError(Kind::Internal, {}) {}

    static IpcError engine_not_found(std::string text) {
        return {Kind::EngineNotFound, std::move(text)};
    }
    static IpcError engine_start(std::string text) { return {Kind::EngineStart, std::move(text)}; }
    static IpcError engine_not_running() { return {Kind::EngineNotRunning, {}}; }
    static IpcError query(std::string text) { return {Kind::Query, std::move(text)}; }
    static IpcError busy() { return {Kind::Busy, {}}; }
    static IpcError invalid_identifier(std::string text) {
        return {Kind::InvalidIdentifier, std::move(text)};
    }
    static IpcError settings(std::string text) { return {Kind::Settings, std::move(text)}; }
    static IpcError agent(std::string text) { return {Kind::Agent, std::move(text)}; }
    static IpcError secrets(std::string text) { return {Kind::Secrets, std::move(text)}; }
    static IpcError internal(std::string text) { return {Kind::Internal, std::move(text)}; }

    Kind kind() const noexcept { return kind_; }
    // The carried text; empty for the two variants that carry none.
    const std::string& text() const noexcept { return text_; }

    friend bool operator==(const IpcError&, const IpcError&) = default;

  private:
    IpcError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

// "engineNotFound", "busy", ...: the variant name with a lower-case first letter.
std::string_view kind_text(IpcError::Kind kind);

// "EngineNotFound", "Busy", ...
std::string_view kind_name(IpcError::Kind kind);

// The message for the user: the fixed sentence of EngineNotRunning and Busy, else the carried text.
std::string error_text(const IpcError& error);

// Diagnostics only: `Busy`, or `Query("text with \"escapes\"")`.
std::string debug_text(const IpcError& error);

// {"kind": ..., "message": ...}, members in that order.
nlohmann::json error_to_wire(const IpcError& error);

}  // namespace vorlane::core
