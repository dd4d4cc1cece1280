/*
 * Finds the engine executable by trying places in a fixed order and stopping at the first that
 * holds a file. from_process takes a snapshot of the running process's surroundings, and
 * find_engine works from that and the settings' path. Two places are binding once reached: a
 * settings path or a VORLANE_BIN that names no file ends the search with an error instead of
 * moving on. The winning place is kept with the path, so that location_source_text can describe
 * it.
 */
#include "engine/discovery.hpp"

#include "engine/display_path.hpp"
#include "engine/engine_texts.hpp"
#include "platform/path_search.hpp"

#include <fmt/format.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace vorlane::engine {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> environment_text(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to empty text is treated like one that is not set.
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

std::string_view source_text(EngineLocationSource source) {
    switch (source) {
        case EngineLocationSource::Settings:
            return texts::kLocationSettings;
        case EngineLocationSource::BesideApp:
            return texts::kLocationBesideApp;
        case EngineLocationSource::InstalledWithApp:
            return texts::kLocationInstalledWithApp;
        case EngineLocationSource::VorlaneBin:
            return texts::kLocationVorlaneBin;
        case EngineLocationSource::InstallLocation:
            return texts::kLocationInstallLocation;
        case EngineLocationSource::Path:
            return texts::kLocationPath;
    }
    return "";
}

}  // namespace

bool is_file(const fs::path& path) {
    struct stat info {};
    // Anything but a folder passes, including a device or a file without the execute bit; a link
    // counts as whatever it leads to.
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

DiscoveryEnvironment DiscoveryEnvironment::from_process() {
    DiscoveryEnvironment environment;
    std::error_code error;
    // The link names the running program however it was started. If it cannot be read, both places
    // tied to the app stay empty and the search goes on without them.
    const auto self = fs::read_symlink("/proc/self/exe", error);
    if (!error && self.has_parent_path()) {
        environment.app_folder = self.parent_path();
        // An app at /opt/tool/bin/app gives /opt/tool/libexec/vorlane-workbench/vorlane.
        environment.installed_with_app.push_back(self.parent_path().parent_path() / "libexec" /
                                                 "vorlane-workbench" / kEngineProgramName);
    }
    environment.vorlane_bin = environment_text("VORLANE_BIN");
    std::vector<fs::path> locations = {"/opt/vorlane/bin/vorlane", "/opt/vorlane/vorlane",
                                       "/usr/local/bin/vorlane", "/usr/bin/vorlane"};
    // A relative HOME is passed over, since the place would then depend on the current directory.
    if (auto home = environment_text("HOME"); home && home->front() == '/') {
        locations.push_back(fs::path(*home) / ".local" / "bin" / kEngineProgramName);
    }
    // Equal neighbours (HOME=/usr, say) are tried once.
    for (auto& location : locations) {
        if (environment.install_locations.empty() ||
            environment.install_locations.back().lexically_normal() !=
                location.lexically_normal()) {
            environment.install_locations.push_back(location);
        }
    }
    environment.path_variable = environment_text("PATH");
    return environment;
}

std::string location_source_text(const EngineLocation& location) {
    if (!location.variable_ignored)
        return std::string(source_text(location.source));
    return fmt::format(texts::kVorlaneBinIgnored, source_text(location.source));
}

Result<EngineLocation, std::string> find_engine(const std::optional<std::string>& engine_path,
                                                const DiscoveryEnvironment& environment) {
    if (engine_path) {
        if (is_file(*engine_path))
            return EngineLocation{*engine_path, EngineLocationSource::Settings};
        return fail(fmt::format(texts::kEnginePathNotAFile, display_path(*engine_path)));
    }
    // from_process has already dropped an empty value, but an environment filled in by other means
    // may still hold one. The two places tried before the variable pass this flag on as
    // variable_ignored, which changes the status text.
    const bool variable_set = environment.vorlane_bin && !environment.vorlane_bin->empty();
    if (environment.app_folder) {
        const auto beside = *environment.app_folder / kEngineProgramName;
        if (is_file(beside))
            return EngineLocation{beside, EngineLocationSource::BesideApp, variable_set};
    }
    for (const auto& candidate : environment.installed_with_app) {
        if (is_file(candidate)) {
            return EngineLocation{candidate, EngineLocationSource::InstalledWithApp, variable_set};
        }
    }
    if (variable_set) {
        const fs::path variable(*environment.vorlane_bin);
        if (is_file(variable))
            return EngineLocation{variable, EngineLocationSource::VorlaneBin};
        return fail(
            fmt::format(texts::kVorlaneBinNotAFile, core::to_valid_utf8(*environment.vorlane_bin)));
    }
    // Reached only when the variable is unset or empty, so from here on variable_ignored rightly
    // keeps its default of false.
    for (const auto& location : environment.install_locations) {
        if (is_file(location))
            return EngineLocation{location, EngineLocationSource::InstallLocation};
    }
    if (environment.path_variable) {
        if (auto found = platform::find_on_path(kEngineProgramName, *environment.path_variable))
            return EngineLocation{*found, EngineLocationSource::Path};
    }
    return fail(std::string(texts::kNoEngineFound));
}

}  // namespace vorlane::engine
