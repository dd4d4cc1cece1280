#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace vorlane::app {

// The per-user folders, each named by the application identifier (XDG base directories).
struct AppFolders {
    std::filesystem::path config;      // settings.json
    std::filesystem::path data;        // logs, audit, agents, history.jsonl
    std::filesystem::path cache;       // provider-icons, query-library
    std::filesystem::path local_data;  // engine (the default engine data folder)
};

// Which folder failed to resolve, as the shell reports it.
using FolderError = std::string;

// $XDG_CONFIG_HOME/<identifier> (else ~/.config/<identifier>). A variable that is unset, empty
// or not an absolute path is ignored; fails only when no home folder can be found.
Result<std::filesystem::path, FolderError> config_folder(const std::string& identifier);
// $XDG_DATA_HOME/<identifier> (else ~/.local/share/<identifier>); also the local data folder.
Result<std::filesystem::path, FolderError> data_folder(const std::string& identifier);
// $XDG_CACHE_HOME/<identifier> (else ~/.cache/<identifier>).
Result<std::filesystem::path, FolderError> cache_folder(const std::string& identifier);

// The user's home folder, or nothing.
std::optional<std::filesystem::path> home_folder();
// This executable's own path, or nothing.
std::optional<std::filesystem::path> executable_path();

}  // namespace vorlane::app
