/*
 * Turns settings into JSON and back, and cleans their text members. Reading runs from text through
 * read_json_text, with is_settings_key as the duplicate rule, to read_settings, which hands the
 * nested object to read_inference_settings; the first error ends the read. Writing builds one
 * ordered document in settings_json, which is then dumped compact or indented. Neither direction
 * calls normalise_settings, so a caller that wants trimmed values has to run it as well.
 */
#include "core/settings.hpp"

#include <algorithm>
#include <span>

#include "core/json_write.hpp"
#include "core/white_space.hpp"

namespace vorlane::core {

namespace {

// Drops every mark at both ends, not one matching pair: `""a"b"` becomes `a"b`, and a text of
// marks alone becomes empty.
std::string_view strip_quotation_marks(std::string_view text) {
    while (text.starts_with('"'))
        text.remove_prefix(1);
    while (text.ends_with('"'))
        text.remove_suffix(1);
    return text;
}

// Reads an optional text member into `out`; a missing key leaves the default.
Result<void, FieldError> read_optional_text_member(const ObjectFields& fields, std::string_view key,
                                                   std::optional<std::string>& out) {
    const auto* value = fields.find(key);
    if (!value)
        return {};
    auto text = read_optional_string(*value, fields.at(key));
    if (!text)
        return fail(std::move(text).error());
    out = std::move(text).value();
    return {};
}

}  // namespace

// The enumerator's number is its index in the table, and read_safety_mode casts an index back, so
// enumerators and texts must stay in the same order.
std::string_view safety_mode_text(SafetyMode mode) {
    return kSafetyModeTexts.at(static_cast<std::size_t>(mode));
}

// Same pairing by index, reversed in read_inference_settings; reordering one side alone would
// write one backend's text for another.
std::string_view backend_kind_text(BackendKind kind) {
    return kBackendKindTexts.at(static_cast<std::size_t>(kind));
}

// Matches exactly, case included, so "envfile" gives Ignore. The same names stand in
// settings_json, read_settings and is_settings_key, and a renamed key has to change in all of
// them.
SettingsKey match_settings_key(std::string_view key) {
    if (key == "enginePath")
        return SettingsKey::EnginePath;
    if (key == "envFile")
        return SettingsKey::EnvFile;
    if (key == "approot")
        return SettingsKey::Approot;
    if (key == "safetyMode")
        return SettingsKey::SafetyMode;
    if (key == "inference")
        return SettingsKey::Inference;
    return SettingsKey::Ignore;
}

std::optional<std::string> clean_optional_text(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    // The second trim removes white space that stood inside the marks: `" /opt/x "` loses its
    // marks, then its spaces, and gives `/opt/x`.
    const auto cleaned = trim_white_space(strip_quotation_marks(trim_white_space(*text)));
    // Blank text and bare quotation marks count as not set, so `""` gives nothing rather than an
    // empty string.
    if (cleaned.empty())
        return std::nullopt;
    return std::string(cleaned);
}

Settings normalise_settings(Settings settings) {
    settings.engine_path = clean_optional_text(settings.engine_path);
    settings.env_file = clean_optional_text(settings.env_file);
    settings.approot = clean_optional_text(settings.approot);
    if (settings.inference) {
        auto& inference = *settings.inference;
        // Only trimmed, since this member is a plain string: quotation marks stay, and blank text
        // ends up empty instead of absent.
        inference.model = std::string(trim_white_space(inference.model));
        inference.base_url = clean_optional_text(inference.base_url);
        inference.program = clean_optional_text(inference.program);
    }
    return settings;
}

// Absent settings become an explicit null, which read_settings takes as absent again.
nlohmann::ordered_json inference_settings_json(const std::optional<InferenceSettings>& inference) {
    if (!inference)
        return nullptr;
    const auto optional_text = [](const std::optional<std::string>& text) {
        return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["kind"] = backend_kind_text(inference->kind);
    out["model"] = inference->model;
    out["baseUrl"] = optional_text(inference->base_url);
    out["program"] = optional_text(inference->program);
    out["subagents"] = inference->subagents;
    return out;
}

// Writes all five keys even when a value is unset, in the order of the assignments below, because
// ordered_json keeps insertion order.
nlohmann::ordered_json settings_json(const Settings& settings) {
    const auto optional_text = [](const std::optional<std::string>& text) {
        return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["enginePath"] = optional_text(settings.engine_path);
    out["envFile"] = optional_text(settings.env_file);
    out["approot"] = optional_text(settings.approot);
    out["safetyMode"] = safety_mode_text(settings.safety_mode);
    out["inference"] = inference_settings_json(settings.inference);
    return out;
}

std::string write_settings_json(const Settings& settings) {
    return to_compact_json(settings_json(settings));
}

std::string settings_file_text(const Settings& settings) {
    return to_pretty_json(settings_json(settings));
}

Result<SafetyMode, FieldError> read_safety_mode(const nlohmann::json& value,
                                                const JsonPointer& where) {
    auto index = read_variant(value, kSafetyModeTexts, where);
    if (!index)
        return fail(std::move(index).error());
    return static_cast<SafetyMode>(*index);
}

// Only "kind" is required; the other members keep the defaults of InferenceSettings when missing.
// Members are checked in the order below, so an object with several bad ones reports just the
// first.
Result<InferenceSettings, FieldError> read_inference_settings(const nlohmann::json& value,
                                                              const JsonPointer& where) {
    auto fields = ObjectFields::open(value, "struct InferenceSettings", where);
    if (!fields)
        return fail(std::move(fields).error());
    InferenceSettings inference;

    auto kind_value = fields->require("kind");
    if (!kind_value)
        return fail(std::move(kind_value).error());
    // The result holds a pointer to the member, hence the two dereferences.
    auto kind = read_variant(**kind_value, kBackendKindTexts, fields->at("kind"));
    if (!kind)
        return fail(std::move(kind).error());
    inference.kind = static_cast<BackendKind>(*kind);

    if (const auto* model = fields->find("model")) {
        auto text = read_string(*model, fields->at("model"));
        if (!text)
            return fail(std::move(text).error());
        inference.model = std::move(text).value();
    }
    if (auto read = read_optional_text_member(*fields, "baseUrl", inference.base_url); !read)
        return fail(std::move(read).error());
    if (auto read = read_optional_text_member(*fields, "program", inference.program); !read)
        return fail(std::move(read).error());
    if (const auto* subagents = fields->find("subagents")) {
        auto flag = read_bool(*subagents, fields->at("subagents"));
        if (!flag)
            return fail(std::move(flag).error());
        inference.subagents = *flag;
    }
    return inference;
}

Result<Settings, FieldError> read_settings(const nlohmann::json& value, const JsonPointer& where) {
    auto fields = ObjectFields::open(value, "struct Settings", where);
    if (!fields)
        return fail(std::move(fields).error());
    Settings settings;
    // Each pair carries the address of a member of `settings`, so the loop fills the result in
    // place.
    for (auto [key, out] :
         {std::pair{"enginePath", &settings.engine_path}, std::pair{"envFile", &settings.env_file},
          std::pair{"approot", &settings.approot}}) {
        if (auto read = read_optional_text_member(*fields, key, *out); !read)
            return fail(std::move(read).error());
    }
    if (const auto* mode = fields->find("safetyMode")) {
        auto read = read_safety_mode(*mode, fields->at("safetyMode"));
        if (!read)
            return fail(std::move(read).error());
        settings.safety_mode = *read;
    }
    // Null has to be caught here, as read_inference_settings expects an object with a "kind".
    if (const auto* inference = fields->find("inference"); inference && !inference->is_null()) {
        auto read = read_inference_settings(*inference, fields->at("inference"));
        if (!read)
            return fail(std::move(read).error());
        settings.inference = std::move(read).value();
    }
    return settings;
}

// A key given twice is an error only where the settings read it; repeats inside content that is
// skipped (unknown keys and their values) are not.
static bool is_settings_key(std::span<const std::string> path, std::string_view key) {
    // These lists must name the keys the two readers look up; a key left out would have its
    // repeats accepted, with the last value winning.
    static constexpr std::string_view kTop[] = {"enginePath", "envFile", "approot", "safetyMode",
                                                "inference"};
    static constexpr std::string_view kInference[] = {"kind", "model", "baseUrl", "program",
                                                      "subagents"};
    const auto has = [&](std::span<const std::string_view> keys) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    // An empty path means the root object.
    if (path.empty())
        return has(kTop);
    // Exactly one level down: a second "model" at path ["inference"] is refused, while one at
    // ["other"] or ["inference", "x"] is let through.
    return path.size() == 1 && path[0] == "inference" && has(kInference);
}

Result<Settings, std::string> read_settings_text(std::string_view text) {
    // The lambda passes the value alone, leaving `where` to its default, which a plain function
    // pointer could not do.
    return read_json_text(
        text, [](const nlohmann::json& value) { return read_settings(value); }, is_settings_key);
}

}  // namespace vorlane::core
