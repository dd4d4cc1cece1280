#pragma once

#include "base/result.hpp"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace vorlane::engine {

enum class DataFolderSource { Settings, HomeFolder, BesideApp, AppDataFolder };

// The status text of a source.
std::string_view data_folder_source_text(DataFolderSource source);

// The data-folder candidates, worked out once at start-up.
struct DataFolderChoice {
    std::filesystem::path default_folder;  // `engine` in the local data folder
    std::optional<std::filesystem::path> candidate;
    DataFolderSource candidate_kind = DataFolderSource::HomeFolder;
};

struct ResolvedDataFolder {
    std::filesystem::path folder;
    DataFolderSource source = DataFolderSource::AppDataFolder;
    std::optional<std::string> note;  // why the candidate was passed over
};

struct DataFolderError {
    enum class Kind { NotAbsolute, SettingsUnwritable, DefaultUnwritable };
    Kind kind = Kind::NotAbsolute;
    std::string folder;  // as displayed
    std::string cause;   // the system's error text; empty for NotAbsolute
};

// The message for the user.
std::string data_folder_error_text(const DataFolderError& error);

// The candidates: `.vorlane` in the home folder when the executable lies below a folder named
// *.app or has `vorlane` beside it; else `.vorlane` beside the executable.
DataFolderChoice choose_data_folder(const std::optional<std::filesystem::path>& executable,
                                    const std::optional<std::filesystem::path>& home,
                                    std::filesystem::path default_folder);

// Makes the folder (0700, with missing parents) and writes and deletes an empty probe file
// ".workbench-write-test-<pid>", created exclusively and never through a link. Fails with the errno
// of the first step that failed; a failed delete is ignored.
Result<void, int> probe_writable(const std::filesystem::path& folder, pid_t pid);

// The folder for this start: the settings' folder (no fallback), else the candidate, else the
// default; each must pass the probe.
Result<ResolvedDataFolder, DataFolderError> resolve_data_folder(
    const std::optional<std::string>& approot, const DataFolderChoice& choice, pid_t pid);

}  // namespace vorlane::engine
