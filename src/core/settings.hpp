#pragma once

#include "base/result.hpp"
#include "core/json_fields.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane::core {

// The assistant's safety mode, handed to the engine's MCP server, which enforces it.
enum class SafetyMode : std::uint8_t { ReadOnly, Safe, DeleteSafe, FullAccess };

// The chat backend.
enum class BackendKind : std::uint8_t { Gemini, Anthropic, OpenaiCompatible, GithubCopilot };

// The enumeration texts, in ordinal order.
inline constexpr std::array<std::string_view, 4> kSafetyModeTexts = {"read_only", "safe",
                                                                     "delete_safe", "full_access"};
inline constexpr std::array<std::string_view, 4> kBackendKindTexts = {
    "gemini", "anthropic", "openai_compatible", "github_copilot"};

// "read_only", "safe", "delete_safe" or "full_access".
std::string_view safety_mode_text(SafetyMode mode);
// "gemini", "anthropic", "openai_compatible" or "github_copilot".
std::string_view backend_kind_text(BackendKind kind);

struct InferenceSettings {
    BackendKind kind = BackendKind::Gemini;
    std::string model;                    // empty: the backend's own choice
    std::optional<std::string> base_url;  // replaces the backend's default address
    std::optional<std::string> program;   // the delegated agent's executable
    bool subagents = false;

    friend bool operator==(const InferenceSettings&, const InferenceSettings&) = default;
};

// The three settings the engine start reads; absent is nothing.
struct EnginePaths {
    std::optional<std::string> engine_path;
    std::optional<std::string> env_file;
    std::optional<std::string> approot;

    friend bool operator==(const EnginePaths&, const EnginePaths&) = default;
};

// The user's settings as kept in settings.json: the engine paths and the assistant's.
struct Settings : EnginePaths {
    SafetyMode safety_mode = SafetyMode::Safe;
    std::optional<InferenceSettings> inference;  // absent: chat is not configured

    friend bool operator==(const Settings&, const Settings&) = default;
};

// Which Settings field a key names; exact, case-sensitive.
enum class SettingsKey : std::uint8_t {
    EnginePath,
    EnvFile,
    Approot,
    SafetyMode,
    Inference,
    Ignore
};
SettingsKey match_settings_key(std::string_view key);

// A user-typed optional text, trimmed of white space, of every quotation mark at both ends and of
// white space again; an empty result is absent.
std::optional<std::string> clean_optional_text(const std::optional<std::string>& text);

// The settings with their texts cleaned (model only trimmed, never made absent).
Settings normalise_settings(Settings settings);

// JSON forms, keys in the record's order with absent values as null.
nlohmann::ordered_json inference_settings_json(const std::optional<InferenceSettings>& inference);
nlohmann::ordered_json settings_json(const Settings& settings);

// The compact JSON text of `settings` (no white space), as the settings commands return it.
std::string write_settings_json(const Settings& settings);

// The exact bytes of settings.json for `settings`.
std::string settings_file_text(const Settings& settings);

// Readers of parsed JSON by the settings rules: unknown keys ignored, enumeration texts exact,
// only `kind` required. Errors carry the reader's text ("missing field `kind`", "unknown variant
// ...", "invalid type: ..., expected struct Settings").
Result<SafetyMode, FieldError> read_safety_mode(const nlohmann::json& value,
                                                const JsonPointer& where = JsonPointer());
Result<InferenceSettings, FieldError> read_inference_settings(
    const nlohmann::json& value, const JsonPointer& where = JsonPointer());
Result<Settings, FieldError> read_settings(const nlohmann::json& value,
                                           const JsonPointer& where = JsonPointer());

// Reads settings.json's text: strict JSON (a key given twice, a byte-order mark or trailing text
// fail), then read_settings. The error text ends with " at line L column C".
Result<Settings, std::string> read_settings_text(std::string_view text);

}  // namespace vorlane::core
