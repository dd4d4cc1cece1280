#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "core/ipc_error.hpp"

namespace vorlane::ipc {

// A rejected call, already in the form the page receives: a JSON string of the shell's own texts
// or the {kind,message} object of a command failure.
struct Rejection {
    std::string json_text;
};

// Rejection of a command failure: {"kind":...,"message":...}.
Rejection rejection_from(const core::IpcError& error);
// Rejection of the shell itself: the JSON string of `text`.
Rejection shell_rejection(std::string_view text);

// Reads the named arguments of one call, with the rejection texts the page knows. Each reader
// looks its key up in the payload; the first failure is the call's answer.
class ArgumentReader {
  public:
    ArgumentReader(std::string command, const nlohmann::json& payload);

    Result<std::string, Rejection> text(std::string_view key) const;
    // Absent or null is nothing; any other non-string is an error.
    Result<std::optional<std::string>, Rejection> optional_text(std::string_view key) const;
    Result<std::vector<std::string>, Rejection> text_list(std::string_view key) const;
    Result<std::optional<bool>, Rejection> optional_flag(std::string_view key) const;
    Result<std::optional<std::uint64_t>, Rejection> optional_count(std::string_view key) const;
    // One of `variants`, matched exactly.
    Result<std::string, Rejection> variant(std::string_view key,
                                           std::initializer_list<std::string_view> variants) const;
    // A channel reference "__CHANNEL__:" + optional "+" + decimal digits fitting 32 bits.
    Result<std::uint32_t, Rejection> channel(std::string_view key) const;
    // The raw value of a required record argument, read afterwards by its own reader.
    Result<const nlohmann::json*, Rejection> record(std::string_view key) const;
    // The "invalid args" rejection for `key` with `cause`.
    Rejection invalid(std::string_view key, std::string_view cause) const;

  private:
    // The value under `key`, or the missing-key rejection.
    Result<const nlohmann::json*, Rejection> required(std::string_view key) const;
    const nlohmann::json* find(std::string_view key) const;

    std::string command_;
    const nlohmann::json& payload_;
};

}  // namespace vorlane::ipc
