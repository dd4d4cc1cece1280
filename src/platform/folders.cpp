/*
 * Works out where the application keeps its per-user files. The home folder is found first, from
 * the environment or else the password database, and each XDG variable that holds an absolute path
 * then overrides its default below that home. Variables are read through the lookup passed in, so
 * a caller can supply something other than the process environment.
 */
#include "platform/folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/platform_texts.hpp"

namespace vorlane::platform {

namespace {

// An absolute path from the variable, or nothing.
std::optional<std::filesystem::path> absolute_from(const EnvironmentLookup& env,
                                                   std::string_view name) {
    auto value = env(name);
    if (!value || value->empty())
        return std::nullopt;
    std::filesystem::path path(*value);
    if (!path.is_absolute())
        return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> home_from_password_database() {
    // sysconf gives -1 when the system states no limit, hence the 16384-byte default.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // For an unknown user the call can return 0 and leave found null. pw_dir points into buffer,
    // so the path must be built before the function returns.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] != '/')
        return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::optional<std::string> process_environment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

Result<std::filesystem::path, std::string> home_folder(const EnvironmentLookup& env) {
    if (auto home = absolute_from(env, "HOME"))
        return *home;
    if (auto home = home_from_password_database())
        return *home;
    return fail(std::string(texts::kHomeUnknown));
}

Result<AppFolders, std::string> resolve_app_folders(const EnvironmentLookup& env) {
    // Without a home this fails even when every XDG variable is set.
    auto home = home_folder(env);
    if (!home)
        return fail(std::move(home).error());
    const auto base = [&](std::string_view variable, std::string_view fallback) {
        // With HOME=/home/user and XDG_CONFIG_HOME=conf, the relative value is ignored and the
        // result is /home/user/.config/io.vorlane.workbench.
        return absolute_from(env, variable).value_or(*home / fallback) / kAppIdentifier;
    };
    AppFolders folders;
    folders.config = base("XDG_CONFIG_HOME", ".config");
    folders.data = base("XDG_DATA_HOME", ".local/share");
    folders.cache = base("XDG_CACHE_HOME", ".cache");
    folders.local_data = folders.data;
    folders.profile = *home;
    return folders;
}

}  // namespace vorlane::platform
