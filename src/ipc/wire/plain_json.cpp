/*
 * Each function turns one value into a bare JSON value with no object around it; saved_path_json
 * picks between path_json and done_json, so a missing path becomes the same null as done_json's.
 */
#include "ipc/wire/plain_json.hpp"

namespace vorlane::ipc::wire {

using ordered = nlohmann::ordered_json;

ordered flag_json(bool value) {
    return value;
}

ordered done_json() {
    return nullptr;
}

ordered path_json(const std::string& path) {
    return path;
}

ordered saved_path_json(const std::optional<std::string>& path) {
    return path ? path_json(*path) : done_json();
}

ordered safety_mode_json(core::SafetyMode mode) {
    return std::string(core::safety_mode_text(mode));
}

ordered stored_settings_json(const core::Settings& settings) {
    return core::settings_json(settings);
}

}  // namespace vorlane::ipc::wire
