// The remote registry and installing from it; the installed set is kept in the data folder.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "log.hpp"
#include "registry.hpp"

namespace vorlane::double_engine {

namespace {

StatementError unknown(std::string message) {
    return StatementError{"42704", std::move(message), std::nullopt};
}

// None sends the constructor back to the fixture's set. A file that cannot be opened, as on a
// first start, gives it silently; one that opens but is not a JSON object of strings is logged
// first. A single value of another type discards the whole file.
std::optional<std::map<std::string, std::string>> read_state(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return nlohmann::json::parse(text.str()).get<std::map<std::string, std::string>>();
    } catch (const nlohmann::json::exception& error) {
        log_line("ignoring the registry state " + file.string() + ": " + error.what());
        return std::nullopt;
    }
}

// Writes `text` to a temporary file beside `target` and renames it over the target, so a reader
// never sees a torn file. Returns an error text on failure.
std::optional<std::string> write_whole(const std::filesystem::path& target,
                                       const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) {
        return error.message();
    }
    // Replaces the mode of a folder that already existed too, leaving access to the owner alone.
    std::filesystem::permissions(target.parent_path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    // Kept in the target's folder because a rename replaces a file atomically only within one file
    // system.
    const std::string temporary = target.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::strerror(errno);
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    // The rename runs only after the full text was written and flushed, so on any earlier failure
    // the target keeps its old contents. A short write counts as a failure.
    if (!written || !flushed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        // Copied before unlink, which may change errno.
        const std::string cause = std::strerror(errno);
        ::unlink(temporary.c_str());
        return cause;
    }
    return std::nullopt;
}

}  // namespace

Registry::Registry(RegistryFixture fixture, std::filesystem::path state_file)
    : fixture_(std::move(fixture)), state_file_(std::move(state_file)) {
    // A saved state replaces the fixture's set completely, without merging: a file holding {}
    // means that nothing is installed.
    if (auto saved = read_state(state_file_)) {
        installed_ = std::move(*saved);
    } else {
        installed_ = fixture_.installed;
    }
}

StatementAnswer Registry::list_remote(const std::optional<std::string>& provider) const {
    ResultSet result{{"provider", "version"}, {}, ""};
    for (const RemoteProvider& remote : fixture_.remote) {
        if (!provider) {
            // A provider without versions is still listed, with NULL as its version.
            result.rows.push_back(
                {remote.name, remote.versions.empty() ? Cell{} : Cell{remote.versions.back()}});
        } else if (remote.name == *provider) {
            for (const std::string& version : remote.versions) {
                result.rows.push_back({remote.name, version});
            }
            return result;
        }
    }
    // With a name given, this is reached only when no provider matched, as a match returns from
    // inside the loop. A known provider without versions thus gives an empty result here, while
    // pull reports it as unknown.
    if (provider) {
        return unknown("provider \"" + *provider + "\" is not in the registry");
    }
    return result;
}

StatementAnswer Registry::pull(const std::string& provider,
                               const std::optional<std::string>& version) {
    const auto remote = std::find_if(fixture_.remote.begin(), fixture_.remote.end(),
                                     [&](const RemoteProvider& r) { return r.name == provider; });
    if (remote == fixture_.remote.end() || remote->versions.empty()) {
        return unknown("provider \"" + provider + "\" is not in the registry");
    }
    // With versions 1.0 and 1.1 on offer, no version picks 1.1, the last in the list. An explicit
    // 1.0 is accepted as well, even when 1.1 is installed, and replaces it.
    const std::string chosen = version.value_or(remote->versions.back());
    if (std::find(remote->versions.begin(), remote->versions.end(), chosen) ==
        remote->versions.end()) {
        return unknown("provider \"" + provider + "\" has no version \"" + chosen +
                       "\" in the registry");
    }
    std::string message = provider + " " + chosen + " installed.";
    const auto current = installed_.find(provider);
    if (current != installed_.end() && current->second == chosen) {
        message = provider + " " + chosen + " is already installed.";
    }
    // save_installed writes installed_ itself, so the map has to change before the save. The copy
    // puts it back when saving fails, and a failed pull leaves the installed set as it was.
    const auto previous = installed_;
    installed_[provider] = chosen;
    if (auto failure = save_installed()) {
        installed_ = previous;
        return StatementError{"58030", "could not save the registry state: " + *failure,
                              std::nullopt};
    }
    return ResultSet{{"provider", "version", "message"}, {{provider, chosen, message}}, ""};
}

std::optional<std::string> Registry::save_installed() const {
    return write_whole(state_file_, nlohmann::json(installed_).dump(2) + "\n");
}

}  // namespace vorlane::double_engine
