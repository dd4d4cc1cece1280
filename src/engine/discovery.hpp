#pragma once

#include "base/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::engine {

// Where the engine executable was found, in search order.
enum class EngineLocationSource {
    Settings,
    BesideApp,
    InstalledWithApp,
    VorlaneBin,
    InstallLocation,
    Path
};

struct EngineLocation {
    std::filesystem::path path;
    EngineLocationSource source = EngineLocationSource::Settings;
    bool variable_ignored = false;  // VORLANE_BIN was set, but an earlier place won
};

// Everything the search reads besides the settings, gathered at the start of each search.
struct DiscoveryEnvironment {
    std::optional<std::filesystem::path> app_folder;  // the folder of the running executable
    std::optional<std::string> vorlane_bin;           // empty text counts as absent
    std::vector<std::filesystem::path> installed_with_app;
    std::vector<std::filesystem::path> install_locations;
    std::optional<std::string> path_variable;

    // The running process's environment. Install locations, in order: /opt/vorlane/bin/vorlane,
    // /opt/vorlane/vorlane, /usr/local/bin/vorlane, /usr/bin/vorlane, then
    // $HOME/.local/bin/vorlane; installed with the app: <app
    // folder>/../libexec/vorlane-workbench/vorlane.
    static DiscoveryEnvironment from_process();
};

// The engine's program name on this platform.
inline constexpr const char* kEngineProgramName = "vorlane";

// Whether the path counts as a file: its metadata (links followed) can be read and it is no folder.
// An error while reading the metadata only means "no file".
bool is_file(const std::filesystem::path& path);

// The status text of a location: the source's text, or its variable-note form.
std::string location_source_text(const EngineLocation& location);

// Finds the engine: the settings' path, beside the app, installed with the app, VORLANE_BIN, the
// install locations, then PATH. Fails with the text for the user when the settings or VORLANE_BIN
// name no file, or when nothing was found.
Result<EngineLocation, std::string> find_engine(const std::optional<std::string>& engine_path,
                                                const DiscoveryEnvironment& environment);

}  // namespace vorlane::engine
