#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/settings.hpp"

// The page's JSON of the replies that are one plain value.
namespace vorlane::ipc::wire {

// true or false: whether a run, a turn or an approval was there to act on.
nlohmann::ordered_json flag_json(bool value);
// null: the command did its work and has nothing to tell.
nlohmann::ordered_json done_json();
// The path as a string: where a file was saved, or which file was shown.
nlohmann::ordered_json path_json(const std::string& path);
// The saved file's path, or null when the user cancelled the dialog.
nlohmann::ordered_json saved_path_json(const std::optional<std::string>& path);
// "read_only", "safe", ...
nlohmann::ordered_json safety_mode_json(core::SafetyMode mode);
// The settings as stored, in their file form.
nlohmann::ordered_json stored_settings_json(const core::Settings& settings);

}  // namespace vorlane::ipc::wire
