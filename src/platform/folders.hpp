#pragma once

#include "base/result.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane::platform {

// The application identifier that names the per-user folders and the secret service entries.
inline constexpr std::string_view kAppIdentifier = "io.vorlane.workbench";

// The per-user folders of the application, by the XDG base-directory rules.
struct AppFolders {
    std::filesystem::path config;      // $XDG_CONFIG_HOME/io.vorlane.workbench (the roaming folder)
    std::filesystem::path data;        // $XDG_DATA_HOME/io.vorlane.workbench (the local folder)
    std::filesystem::path cache;       // $XDG_CACHE_HOME/io.vorlane.workbench
    std::filesystem::path local_data;  // the same as data
    std::filesystem::path profile;     // $HOME
};

// Reads one environment variable; nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
std::optional<std::string> process_environment(std::string_view name);

// The user's home folder: $HOME when it is an absolute path, else the password database's entry
// for the current user. Fails with a sentence naming the cause when neither gives one.
Result<std::filesystem::path, std::string> home_folder(const EnvironmentLookup& env);

// Resolves the folders without creating any. An XDG variable that is unset, empty or not an
// absolute path is ignored in favour of its default under the home folder (.config,
// .local/share, .cache). Fails only when no home folder can be found.
Result<AppFolders, std::string> resolve_app_folders(const EnvironmentLookup& env);

}  // namespace vorlane::platform
