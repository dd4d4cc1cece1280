/*
 * Settles which folder the engine keeps its data in and proves it writable by creating a file
 * there. choose_data_folder works out the candidates without creating anything;
 * resolve_data_folder then probes them in order, and the probe makes missing folders. A folder
 * from the settings is final, so its failure is an error, while a failed candidate leads on to the
 * default with a note saying why. Failures travel as errno values until resolve_data_folder turns
 * them into text.
 */
#include "engine/data_folder.hpp"

#include "base/errno_text.hpp"
#include "base/unique_fd.hpp"
#include "engine/discovery.hpp"
#include "engine/display_path.hpp"
#include "engine/engine_texts.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vorlane::engine {

namespace fs = std::filesystem;

namespace {

bool has_app_extension(const fs::path& name) {
    const auto text = name.native();
    const auto dot = text.rfind('.');
    // A leading dot marks a hidden name, not an extension: ".app" fails while "Tool.app" passes.
    // The comparison below is case-sensitive, so "Tool.APP" fails too.
    if (dot == std::string::npos || dot == 0 || text == "..")
        return false;
    return text.substr(dot + 1) == "app";
}

// mkdir -p with 0700 for every folder made here.
int make_folders(const fs::path& folder) {
    fs::path partial;
    for (const auto& part : folder) {
        partial /= part;
        // For /a/b the calls are made for /, /a and /a/b, and folders already there report EEXIST.
        // A plain file of that name reports the same, which is why the stat after the loop has the
        // last word.
        if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST)
            continue;
        return errno;
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

}  // namespace

std::string_view data_folder_source_text(DataFolderSource source) {
    switch (source) {
        case DataFolderSource::Settings:
            return texts::kDataFolderSettings;
        case DataFolderSource::HomeFolder:
            return texts::kDataFolderHome;
        case DataFolderSource::BesideApp:
            return texts::kDataFolderBesideApp;
        case DataFolderSource::AppDataFolder:
            return texts::kDataFolderAppData;
    }
    return "";
}

std::string data_folder_error_text(const DataFolderError& error) {
    switch (error.kind) {
        case DataFolderError::Kind::NotAbsolute:
            return fmt::format(texts::kDataFolderNotAbsolute, error.folder);
        case DataFolderError::Kind::SettingsUnwritable:
            return fmt::format(texts::kDataFolderSettingsUnwritable, error.folder, error.cause);
        case DataFolderError::Kind::DefaultUnwritable:
            return fmt::format(texts::kDataFolderDefaultUnwritable, error.folder, error.cause);
    }
    return "";
}

DataFolderChoice choose_data_folder(const std::optional<fs::path>& executable,
                                    const std::optional<fs::path>& home, fs::path default_folder) {
    // The kind given here has no meaning until a candidate is set; with no known executable there
    // is none, and only the default folder remains.
    DataFolderChoice choice{std::move(default_folder), std::nullopt, DataFolderSource::HomeFolder};
    if (!executable)
        return choice;
    const auto folder = executable->parent_path();
    bool below_app_bundle = false;
    for (auto at = folder; !at.empty(); at = at.parent_path()) {
        if (has_app_extension(at.filename()))
            below_app_bundle = true;
        // The root is its own parent, so without this test the walk up an absolute path would
        // never end.
        if (at == at.parent_path())
            break;
    }
    if (below_app_bundle || (!folder.empty() && is_file(folder / kEngineProgramName))) {
        // With no home folder the candidate stays empty; the place beside the executable is not
        // tried in its stead, and resolve_data_folder goes straight to the default.
        if (home)
            choice.candidate = *home / ".vorlane";
        return choice;
    }
    if (!folder.empty()) {
        choice.candidate = folder / ".vorlane";
        choice.candidate_kind = DataFolderSource::BesideApp;
    }
    return choice;
}

Result<void, int> probe_writable(const fs::path& folder, pid_t pid) {
    if (const int error = make_folders(folder); error != 0)
        return fail(error);
    const auto probe = folder / fmt::format(".workbench-write-test-{}", pid);
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // O_EXCL refuses a name that already exists, even a dangling link, so a successful open means
    // that a new file could really be created in this folder.
    base::UniqueFd file(::open(probe.c_str(), kFlags, 0600));
    if (!file && errno == EEXIST) {
        // A probe left by an earlier run with the same id (or something planted there): remove
        // the name itself, never what it may point to, and create it anew.
        ::unlink(probe.c_str());
        file.reset(::open(probe.c_str(), kFlags, 0600));
    }
    if (!file)
        return fail(errno);
    file.reset();
    ::unlink(probe.c_str());
    return {};
}

Result<ResolvedDataFolder, DataFolderError> resolve_data_folder(
    const std::optional<std::string>& approot, const DataFolderChoice& choice, pid_t pid) {
    if (approot) {
        const fs::path folder(*approot);
        // A relative folder would depend on the current directory, so it is refused before the
        // probe can create anything.
        if (!folder.is_absolute()) {
            return fail(
                DataFolderError{DataFolderError::Kind::NotAbsolute, display_path(folder), {}});
        }
        if (auto probed = probe_writable(folder, pid); !probed) {
            return fail(DataFolderError{DataFolderError::Kind::SettingsUnwritable,
                                        display_path(folder), base::errno_text(probed.error())});
        }
        return ResolvedDataFolder{folder, DataFolderSource::Settings, std::nullopt};
    }
    // Stays empty when there was no candidate, so the result carries a note only if one was tried
    // and failed its probe.
    std::optional<std::string> note;
    if (choice.candidate) {
        auto probed = probe_writable(*choice.candidate, pid);
        if (probed)
            return ResolvedDataFolder{*choice.candidate, choice.candidate_kind, std::nullopt};
        note = fmt::format(texts::kDataFolderFallback,
                           choice.candidate_kind == DataFolderSource::HomeFolder
                               ? texts::kHomeCandidate
                               : texts::kBesideAppCandidate,
                           display_path(*choice.candidate), base::errno_text(probed.error()));
    }
    if (auto probed = probe_writable(choice.default_folder, pid); !probed) {
        return fail(DataFolderError{DataFolderError::Kind::DefaultUnwritable,
                                    display_path(choice.default_folder),
                                    base::errno_text(probed.error())});
    }
    return ResolvedDataFolder{choice.default_folder, DataFolderSource::AppDataFolder, note};
}

}  // namespace vorlane::engine
